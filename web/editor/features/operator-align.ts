/// Lining up the assignment signs (or the arrows `=>`) of a block of lines in
/// one column.

export type AlignOperator = "=" | "=>";

const QUOTES = new Set(['"', "'", "`"]);
/// A `=` after one of these, or before `~`, is part of a compound operator
/// (`+=`, `<=`, `:=`, `=~`, ...) or a comparison, not an assignment.
const NOT_BEFORE_ASSIGNMENT = new Set(["=", "<", ">", "!", "+", "-", "*", "/", "%", "&", "|", "^", "~", ":", "?", ".", "@"]);
const NOT_AFTER_ASSIGNMENT = new Set(["=", ">", "~"]);

/// Where the operator stands in a line outside strings (a quote opens a
/// string up to the next same quote; a backslash in it escapes one
/// character), or -1.
export function operatorPosition(line: string, operator: AlignOperator): number {
  let quote: string | null = null;
  for (let at = 0; at < line.length; at++) {
    const character = line[at];
    if (quote !== null) {
      if (character === "\\") at++;
      else if (character === quote) quote = null;
      continue;
    }
    if (QUOTES.has(character)) {
      quote = character;
      continue;
    }
    if (character !== "=") continue;
    if (operator === "=>") {
      if (line[at + 1] === ">") return at;
    } else if (!(at > 0 && NOT_BEFORE_ASSIGNMENT.has(line[at - 1])) && !NOT_AFTER_ASSIGNMENT.has(line[at + 1])) {
      return at;
    }
  }
  return -1;
}

/// The block's lines with the operator of each put in column r + 1, r being
/// the rightmost position it has in the block: `=>` when any line has one,
/// else `=`. Null when no line holds either or nothing moves.
export function alignOperators(lines: readonly string[]): string[] | null {
  const operator: AlignOperator | null = lines.some((line) => operatorPosition(line, "=>") >= 0)
    ? "=>"
    : lines.some((line) => operatorPosition(line, "=") >= 0)
      ? "="
      : null;
  if (!operator) return null;
  const positions = lines.map((line) => operatorPosition(line, operator));
  const rightmost = positions.reduce((most, position) => Math.max(most, position), -1);
  const aligned = lines.map((line, index) => {
    const position = positions[index];
    if (position < 0) return line;
    const left = line.slice(0, position).trimEnd();
    const right = line.slice(position + operator.length).trimStart();
    return `${left}${" ".repeat(Math.max(1, rightmost - left.length + 1))}${operator} ${right}`;
  });
  return aligned.some((line, index) => line !== lines[index]) ? aligned : null;
}
