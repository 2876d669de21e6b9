// Writing text to the system clipboard from a click in the page.

export async function copyText(text: string): Promise<void> {
  await navigator.clipboard.writeText(text);
}
