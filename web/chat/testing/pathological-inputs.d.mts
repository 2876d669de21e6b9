export interface PathologicalInput {
  name: string;
  make: (n: number) => string;
  expect?: { selector: string; atLeast: number };
}
export const PATHOLOGICAL_INPUTS: PathologicalInput[];
