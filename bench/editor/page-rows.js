// Rows of a benchmark page's text: the count and where a row (from 1) starts.
export const rowsOf = (text) => text.split("\n").length;

export function rowStart(text, row) {
  let at = 0;
  for (let r = 1; r < row; r++) at = text.indexOf("\n", at) + 1;
  return at;
}

/// The caret's place for a benchmark: the first, middle or last row's start,
/// or, in a document of one row, its start, middle or end.
export function placeIn(text, where) {
  const rows = rowsOf(text);
  if (rows === 1) return where === "top" ? 0 : where === "middle" ? Math.floor(text.length / 2) : text.length;
  return rowStart(text, where === "top" ? 1 : where === "middle" ? Math.ceil(rows / 2) : rows);
}
