// The caret notation of the editor's tests: "|" marks a caret, "[" and "]" a
// selection, in a fixture text.
export function parseMarked(marked) {
  const caret = marked.indexOf("|");
  if (caret >= 0) return { text: marked.replace("|", ""), start: caret, end: caret };
  const start = marked.indexOf("[");
  const end = marked.indexOf("]") - 1;
  return { text: marked.replace("[", "").replace("]", ""), start, end };
}
