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

// Rows of other languages and of contents that stress the scans: most rows in
// a block comment, in strings, or holding brackets.
const PYTHON = [
  (i) => `def handler_${i}(request, retries=3):`,
  (i) => `    """Handles request ${i} and returns its status."""`,
  (i) => `    values = [x * ${i % 13} for x in range(retries) if x % 2 == 0]`,
  (i) => `    if request.get("key_${i}") is None:  # missing`,
  () => `        raise ValueError(f"no key in {request!r}")`,
  (i) => `    return {"id": ${i}, "values": values, "ok": True}`,
  () => ``,
];
const HTML = [
  (i) => `<section id="part-${i}" class="card">`,
  (i) => `  <h2 title="Part ${i}">Heading ${i} &amp; more</h2>`,
  (i) => `  <p>Paragraph <a href="/page/${i}?q=1&amp;r=2">link ${i}</a> and <em>text</em>.</p>`,
  (i) => `  <!-- note for part ${i} -->`,
  (i) => `  <input type="text" name="field${i}" value="${i}" disabled>`,
  () => `</section>`,
];
const CSS = [
  (i) => `.block-${i} > .item:hover, #id${i} {`,
  (i) => `  color: #${(i * 2654435761 % 0xffffff).toString(16).padStart(6, "0")};`,
  (i) => `  margin: ${i % 9}px ${i % 5}em calc(100% - ${i % 40}px);`,
  () => `  /* spacing from the grid */`,
  (i) => `  background: url("img/${i}.png") no-repeat, linear-gradient(#fff, #000);`,
  () => `}`,
];
const COMMENTED = [
  () => `/*`,
  (i) => ` * Entry ${i}: explains the value below and why it matters {`,
  (i) => ` * with "quotes", (brackets) and [more] ${i}`,
  () => ` */`,
  (i) => `const entry${i} = ${i};`,
];
const STRINGS = [
  (i) => `const message${i} = "row ${i}: a string with (parens) and {braces} inside";`,
  (i) => `const template${i} = \`value \${${i} + 1} and 'quotes' in a template\`;`,
  (i) => `const single${i} = 'another string ${i} with "double" quotes';`,
];
const BRACKETS = [
  (i) => `call${i}(a[${i}], { b: [c(${i}), d({ e: [f, g] })] }, (h) => (h[0] ?? [i${i}]));`,
  (i) => `if ((x${i} && (y || z)) || [1, [2, [3]]].includes(${i})) { run([{}, []]); }`,
];

function cycle(lines, rows) {
  const out = new Array(rows);
  for (let i = 0; i < rows; i++) out[i] = lines[i % lines.length](i);
  return out.join("\n");
}

/// The typing benchmark's contents: name, file extension and rows.
export const TYPING_CONTENTS = [
  { name: "JavaScript", extension: "js", rows: (n) => javascriptRows(n) },
  { name: "Python", extension: "py", rows: (n) => cycle(PYTHON, n) },
  { name: "HTML", extension: "html", rows: (n) => cycle(HTML, n) },
  { name: "CSS", extension: "css", rows: (n) => cycle(CSS, n) },
  { name: "JS comments", extension: "js", rows: (n) => cycle(COMMENTED, n) },
  { name: "JS strings", extension: "js", rows: (n) => cycle(STRINGS, n) },
  { name: "JS brackets", extension: "js", rows: (n) => cycle(BRACKETS, n) },
];
