/// Where a text held in pieces is joined, at every depth. The engine keeps a
/// text joined from pieces as those pieces, and the pieces joined from
/// pieces in turn, until a slice crosses any of their joins: then it copies
/// the whole text into one buffer. A text joined again from slices of such a
/// text keeps every join the slices keep, so its cuts are the old ones with
/// the new joins added, not the new joins alone.

/// The cuts of a text, `length` characters long, that joins slices of a text
/// cut at `cuts` and adds joins at `at`: in order, each once, inside the text.
export function withCuts(cuts: readonly number[], at: readonly number[], length: number): number[] {
  const all = [...cuts, ...at].filter((cut) => cut > 0 && cut < length).sort((a, b) => a - b);
  return all.filter((cut, index) => index === 0 || cut !== all[index - 1]);
}

/// The cuts of the text made from a text cut at `cuts` (and `length`
/// characters long) by putting a text of `inserted` characters, held whole,
/// in place of start..end: the cuts before the change stay, those inside it
/// go, those after it move with the change, and the inserted text's edges
/// are joins.
export function cutsAfterReplace(cuts: readonly number[], length: number, start: number, end: number, inserted: number): number[] {
  const shift = inserted - (end - start);
  const before = cuts.filter((cut) => cut < start);
  const after = cuts.filter((cut) => cut > end).map((cut) => cut + shift);
  return withCuts([...before, ...after], [start, start + inserted], length + shift);
}
