/// The double-click selection: a smart selection inside quote and bracket
/// pairs of the row, else the word at the point.

export interface Span {
  start: number;
  end: number;
}

const QUOTES = new Set(['"', "'", "`"]);
const OPENERS: Record<string, string> = { "(": ")", "{": "}", "[": "]", "<": ">" };
const CLOSERS = new Set(Object.values(OPENERS));

function escaped(row: string, index: number): boolean {
  let slashes = 0;
  for (let i = index - 1; i >= 0 && row[i] === "\\"; i--) slashes++;
  return slashes % 2 === 1;
}

function isWordChar(ch: string | undefined): boolean {
  return ch !== undefined && /[\p{L}\p{N}_]/u.test(ch);
}

interface Pair {
  open: number;
  close: number;
  quote: boolean;
}

function pairsOfRow(row: string): Pair[] {
  const pairs: Pair[] = [];
  const openQuote = new Map<string, number>();
  const stack: number[] = [];
  for (let i = 0; i < row.length; i++) {
    const ch = row[i];
    if (escaped(row, i)) continue;
    if (QUOTES.has(ch)) {
      const open = openQuote.get(ch);
      if (open === undefined) openQuote.set(ch, i);
      else {
        pairs.push({ open, close: i, quote: true });
        openQuote.delete(ch);
      }
    } else if (ch in OPENERS) {
      stack.push(i);
    } else if (CLOSERS.has(ch)) {
      const top = stack[stack.length - 1];
      if (top !== undefined && OPENERS[row[top]] === ch) {
        stack.pop();
        pairs.push({ open: top, close: i, quote: false });
      } else stack.length = 0;
    }
  }
  return pairs;
}

const STOP = new Set(["$", " ", "\u3000", "?", "/", "."]);

function isStop(row: string, index: number): boolean {
  const ch = row[index];
  if (STOP.has(ch)) return true;
  return (QUOTES.has(ch) || ch in OPENERS || CLOSERS.has(ch)) && !escaped(row, index);
}

function smartSelection(row: string, point: number): Span | null {
  const qualifying = pairsOfRow(row).filter((p) => point > p.open && point <= p.close);
  if (qualifying.length === 0) return null;
  qualifying.sort((a, b) => a.close - a.open - (b.close - b.open) || b.open - a.open);
  const pair = qualifying[0];
  if (pair.quote && (isWordChar(row[point]) || isWordChar(row[point - 1]))) {
    let start = point;
    let end = point;
    while (start > pair.open + 1 && isWordChar(row[start - 1])) start--;
    while (end < pair.close && isWordChar(row[end])) end++;
    if (start > pair.open + 1 && (row[start - 1] === "@" || row[start - 1] === "%") && !escaped(row, start - 1)) start--;
    return { start, end };
  }
  let contentStart = pair.open + 1;
  let contentEnd = pair.close;
  while (contentStart < contentEnd && /\s/.test(row[contentStart])) contentStart++;
  while (contentEnd > contentStart && /\s/.test(row[contentEnd - 1])) contentEnd--;
  if (contentStart >= contentEnd) return null;
  if (!pair.quote && /[,;]/.test(row.slice(contentStart, contentEnd))) return null;
  const runAround = (at: number): Span | null => {
    let start = at;
    let end = at;
    while (start > contentStart && !isStop(row, start - 1)) start--;
    while (end < contentEnd && !isStop(row, end)) end++;
    return end > start ? { start, end } : null;
  };
  if (point >= contentStart && point < contentEnd && !isStop(row, point)) return runAround(point);
  if (row[point] === "$" && point + 1 < contentEnd && !isStop(row, point + 1)) return runAround(point + 1);
  if (point > contentStart && point <= contentEnd && !isStop(row, point - 1)) return runAround(point - 1);
  return null;
}

function wordAt(row: string, point: number): Span | null {
  const isWord = (ch: string | undefined) => ch !== undefined && /[\p{L}\p{N}_$]/u.test(ch);
  let at = point;
  if (!isWord(row[at]) && isWord(row[at - 1])) at--;
  if (!isWord(row[at])) return null;
  let start = at;
  let end = at + 1;
  while (start > 0 && isWord(row[start - 1])) start--;
  while (end < row.length && isWord(row[end])) end++;
  return { start, end };
}

const TRIM = new Set([" ", "\t", "\n", "\r", '"', "'", "`", "「", "」", "『", "』"]);

/// The double-click selection of a point in a row (row-relative offsets),
/// or null when nothing is selected. `selectionEmpty` tells whether the
/// surface had no selection (the word rule applies only then).
export function wordSelectionAt(row: string, point: number, selectionEmpty = true): Span | null {
  let span = smartSelection(row, point);
  if (!span && selectionEmpty) span = wordAt(row, point);
  if (!span) return null;
  let { start, end } = span;
  while (start < end && TRIM.has(row[start])) start++;
  while (end > start && TRIM.has(row[end - 1])) end--;
  return end > start ? { start, end } : null;
}
