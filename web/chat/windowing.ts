// Where each entry of a long list lies, from the heights measured so far and an estimate for
// the rest, so that a view renders only the entries near what it shows (plus the one holding
// the focus) and stands in spacers for everything else. Heights are kept by entry key, so an
// entry keeps its measured height while entries are added, replaced in place or scrolled away.

export interface Piece {
  /** An entry to render, by its index in the list. */
  index?: number;
  /** Or a spacer of this height standing in for entries not rendered. */
  gap?: number;
}

// Heights of entries no longer listed are kept for a list that comes back (a search cleared),
// but only so many: a list that is replaced again and again (every conversation opened has keys
// of its own) would otherwise keep every height ever measured.
const STALE_HEIGHTS_KEPT = 1_000;

export class EntryHeights {
  private keys: string[] = [];
  private readonly measured = new Map<string, number>();
  /** tops[i] is where entry i begins; tops[keys.length] is the whole height. Right up to `valid`. */
  private tops: number[] = [0];
  private valid = 0;

  constructor(private readonly estimate: (index: number) => number) {}

  get count(): number {
    return this.keys.length;
  }

  /** Takes the list's current keys; positions stay known up to the first key that changed. */
  sync(keys: readonly string[]): void {
    const old = this.keys;
    let same = 0;
    const common = Math.min(old.length, keys.length);
    while (same < common && old[same] === keys[same]) same++;
    if (same === old.length && same === keys.length) return;
    this.keys = keys.slice();
    this.tops.length = keys.length + 1;
    this.valid = Math.min(this.valid, same);
    if (this.measured.size > 2 * keys.length + STALE_HEIGHTS_KEPT) {
      const listed = new Set(keys);
      for (const key of this.measured.keys()) if (!listed.has(key)) this.measured.delete(key);
    }
  }

  /** Records the measured height of entry `index`; true when it differs from what was assumed. */
  measureAt(index: number, height: number): boolean {
    const key = this.keys[index];
    if (key === undefined || !(height >= 0) || this.measured.get(key) === height) return false;
    this.measured.set(key, height);
    this.valid = Math.min(this.valid, index);
    return true;
  }

  heightOf(index: number): number {
    return this.measured.get(this.keys[index]) ?? this.estimate(index);
  }

  private fill(upTo: number): void {
    for (let i = this.valid; i < upTo; i++) this.tops[i + 1] = this.tops[i] + this.heightOf(i);
    if (upTo > this.valid) this.valid = upTo;
  }

  /** Where entry `index` begins (`count` gives the whole height). */
  top(index: number): number {
    const clamped = Math.max(0, Math.min(index, this.keys.length));
    this.fill(clamped);
    return this.tops[clamped];
  }

  total(): number {
    return this.top(this.keys.length);
  }

  /** The entry lying at `y` (the first for y ≤ 0, the last past the end); -1 when empty. */
  indexAt(y: number): number {
    const count = this.keys.length;
    if (count === 0) return -1;
    this.fill(count);
    let low = 0;
    let high = count - 1;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if (this.tops[middle] <= y) low = middle;
      else high = middle - 1;
    }
    return low;
  }

  /** The entries that overlap [from, to), at least one when the list is not empty, at most `limit`. */
  range(from: number, to: number, limit: number): { start: number; end: number } {
    if (this.keys.length === 0) return { start: 0, end: 0 };
    const start = this.indexAt(from);
    let end = Math.max(start + 1, this.indexAt(Math.max(from, to - 1)) + 1);
    end = Math.min(end, start + limit);
    return { start, end };
  }

  /**
   * The entries to render for a view of `height` at `top`, with `margin` beyond each edge. A view
   * left past the end of a list that has since shrunk (a shorter list replaced it, or a search
   * narrowed it) is taken as the list's last screenful, which is where its scroll ends up.
   */
  around(top: number, height: number, margin: number, limit: number): { start: number; end: number } {
    const clamped = Math.max(0, Math.min(top, this.total() - height));
    return this.range(clamped - margin, clamped + height + margin, limit);
  }

  /**
   * Entries [start, end) and, when `focused` is given, that entry with its two neighbours (so
   * Tab and Shift+Tab find the next one in place), with spacers for all the others.
   */
  pieces(start: number, end: number, focused?: number): Piece[] {
    const count = this.keys.length;
    const indices: number[] = [];
    const near =
      focused !== undefined && focused >= 0 && focused < count
        ? [focused - 1, focused, focused + 1].filter((index) => index >= 0 && index < count && (index < start || index >= end))
        : [];
    for (const index of near) if (index < start) indices.push(index);
    for (let i = start; i < end; i++) indices.push(i);
    for (const index of near) if (index >= end) indices.push(index);
    const pieces: Piece[] = [];
    let at = 0;
    for (const index of indices) {
      const gap = this.top(index) - this.top(at);
      if (gap > 0) pieces.push({ gap });
      pieces.push({ index });
      at = index + 1;
    }
    const rest = this.total() - this.top(at);
    if (rest > 0) pieces.push({ gap: rest });
    return pieces;
  }
}
