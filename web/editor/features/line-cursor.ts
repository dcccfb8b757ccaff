/// Small readers over one line of text, for scanners that must stay linear in
/// the line's length: each reads forward from an index and never goes back
/// over what it read, so no input makes a scan retry its way through a line.

export function isSpace(c: number): boolean {
  if (c === 32 || (c >= 9 && c <= 13)) return true;
  if (c < 128) return false;
  return c === 0xa0 || c === 0x1680 || (c >= 0x2000 && c <= 0x200a) || c === 0x2028 || c === 0x2029 || c === 0x202f || c === 0x205f || c === 0x3000 || c === 0xfeff;
}

export function isLetter(c: number): boolean {
  return (c >= 65 && c <= 90) || (c >= 97 && c <= 122);
}

export function isDigit(c: number): boolean {
  return c >= 48 && c <= 57;
}

/// A letter, digit or `_`.
export function isWordChar(c: number): boolean {
  return isLetter(c) || isDigit(c) || c === 95;
}

/// The index after the white space from `i`.
export function skipSpaces(line: string, i: number): number {
  while (i < line.length && isSpace(line.charCodeAt(i))) i++;
  return i;
}

/// The index after the run of characters from `i` that `accept` takes.
export function runEnd(line: string, i: number, accept: (c: number) => boolean): number {
  while (i < line.length && accept(line.charCodeAt(i))) i++;
  return i;
}

/// The end of a name at `i` (a letter or `_`, then letters, digits or `_`), or -1.
export function nameEnd(line: string, i: number): number {
  const c = line.charCodeAt(i);
  if (!(isLetter(c) || c === 95)) return -1;
  return runEnd(line, i + 1, isWordChar);
}

function startsWithAt(line: string, i: number, word: string, anyCase: boolean): boolean {
  if (!anyCase) return line.startsWith(word, i);
  return line.length - i >= word.length && line.slice(i, i + word.length).toLowerCase() === word;
}

/// After `word` at `i` followed by at least one white-space character: the
/// index past that white space, or -1.
export function wordThenSpace(line: string, i: number, word: string, anyCase = false): number {
  if (!startsWithAt(line, i, word, anyCase)) return -1;
  const after = i + word.length;
  if (after >= line.length || !isSpace(line.charCodeAt(after))) return -1;
  return skipSpaces(line, after);
}

/// After `word` at `i` when no letter, digit or `_` follows it: the index past it, or -1.
export function wholeWord(line: string, i: number, word: string, anyCase = false): number {
  if (!startsWithAt(line, i, word, anyCase)) return -1;
  const after = i + word.length;
  return after < line.length && isWordChar(line.charCodeAt(after)) ? -1 : after;
}

/// The first of `words` standing whole at `i`, or null.
export function oneOf(line: string, i: number, words: readonly string[], anyCase = false): { word: string; end: number } | null {
  for (const word of words) {
    const end = wholeWord(line, i, word, anyCase);
    if (end >= 0) return { word, end };
  }
  return null;
}

/// The first of `words` at `i` followed by white space: the word and the index past the space, or null.
export function oneOfThenSpace(line: string, i: number, words: readonly string[], anyCase = false): { word: string; end: number } | null {
  for (const word of words) {
    const end = wordThenSpace(line, i, word, anyCase);
    if (end >= 0) return { word, end };
  }
  return null;
}

/// Whether the character at `i` (after optional white space) is `ch`: the index past it, or -1.
export function charAfterSpaces(line: string, i: number, ch: string): number {
  const at = skipSpaces(line, i);
  return line[at] === ch ? at + 1 : -1;
}
