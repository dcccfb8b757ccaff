// Generated JavaScript sources for the benchmark, deterministic for a given size.
const LINES = [
  (i) => `function compute${i}(value, options = {}) {`,
  (i) => `  const result = value * ${i % 97} + (options.offset ?? 0); // scale the input`,
  (i) => `  if (result > ${i % 1000} && options.strict) {`,
  (i) => `    throw new Error("Value " + result + " is out of range at step ${i}");`,
  () => `  }`,
  (i) => `  const label = \`item-\${result}-${i}\`;`,
  (i) => `  /* keeps the cache warm for entry ${i} */`,
  (i) => `  cache.set(label, { result, at: Date.now(), tags: ["a", "b", ${i % 7}] });`,
  () => `  return result;`,
  () => `}`,
  () => ``,
];

export function javascriptRows(rows) {
  const out = new Array(rows);
  for (let i = 0; i < rows; i++) out[i] = LINES[i % LINES.length](i);
  return out.join("\n");
}

/// Rows until the text reaches `bytes` (UTF-8; the rows are ASCII).
export function javascriptOfSize(bytes) {
  let rows = Math.ceil(bytes / 40);
  let text = javascriptRows(rows);
  while (text.length < bytes) text = javascriptRows((rows = Math.ceil(rows * 1.05)));
  return text.slice(0, text.lastIndexOf("\n", bytes));
}

/// One row of `bytes` characters: statements joined without line breaks.
export function javascriptOneRow(bytes) {
  let text = "";
  for (let i = 0; text.length < bytes; i++) text += `var v${i}=compute(${i},"s${i}");`;
  return text.slice(0, bytes);
}
