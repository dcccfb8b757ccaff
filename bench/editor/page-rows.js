// Rows of a benchmark page's text: the count and where a row (from 1) starts.
export const rowsOf = (text) => text.split("\n").length;

export function rowStart(text, row) {
  let at = 0;
  for (let r = 1; r < row; r++) at = text.indexOf("\n", at) + 1;
  return at;
}
