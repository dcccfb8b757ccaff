// Pairing and suggestions in the real application, on generated HTML,
// JavaScript and CSS files of 10,000 rows and of 3,145,727 bytes; each key is
// timed one at a time from its event to the frame after it. Prints:
//   - a caret move (Down) onto a row with brackets and tags whose partners are
//     rows away, against one onto a plain row (ratio bracket / plain);
//   - keystrokes p50 and p95 with pairing and suggestions on, against off.
//   node pairing.mjs [--quick]
import fs from "node:fs";
import path from "node:path";
import { makeUserFolders, startApp } from "../../tests/e2e/harness.mjs";
import { KEY_TIMER, untilTrue } from "../editor/in-app-keys.mjs";

const QUICK = process.argv.includes("--quick");
const BYTES = 3_145_727;
const BLOCK = 20;

// Each block: an opener whose partner closes the block, then plain rows and
// rows with brackets or tags in turn, then the closer.
const KINDS = {
  html: {
    head: ["<!DOCTYPE html>", "<html>", "<body>"],
    tail: ["</body>", "</html>"],
    opener: (i) => `<div class="block-${i}">`,
    inner: (i) => `  <p>item <b>${i}</b> of the list</p>`,
    plain: (i) => `  plain words of row ${i} here`,
    closer: () => "</div>",
    word: "clas",
  },
  js: {
    head: [],
    tail: [],
    opener: (i) => `function block${i}(a, b) {`,
    inner: (i) => `  call(a, [b, ${i}]);`,
    plain: (i) => `  let value${i} = a + b;`,
    closer: () => "}",
    word: "cons",
  },
  css: {
    head: [],
    tail: [],
    opener: (i) => `.block-${i} > .item {`,
    inner: (i) => `  margin: calc(100% - ${i}px);`,
    plain: () => "  color: red;",
    closer: () => "}",
    word: "colo",
  },
};

function rowOfBlock(kind, i, k) {
  if (k === 0) return kind.opener(i);
  if (k === BLOCK - 1) return kind.closer(i);
  return k % 2 === 1 ? kind.plain(i * BLOCK + k) : kind.inner(i * BLOCK + k);
}

/// The rows of a file of `rows` rows, or of just under `bytes` characters.
function generate(kind, { rows, bytes }) {
  const out = [...kind.head];
  let length = out.reduce((sum, row) => sum + row.length + 1, 0);
  for (let n = 0; ; n++) {
    const row = rowOfBlock(kind, Math.floor(n / BLOCK), n % BLOCK);
    if (rows !== undefined && out.length + kind.tail.length >= rows) break;
    if (bytes !== undefined && length + row.length + 1 + kind.tail.join("\n").length + 1 > bytes) break;
    out.push(row);
    length += row.length + 1;
  }
  out.push(...kind.tail);
  return out.join("\n");
}

const percentile = (values, p) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor((p / 100) * values.length))];
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Puts the caret at the start of a 0-based row and starts timing keys.
const PLACE = `
  const [row, atEnd] = arguments;
  const surface = document.getElementById('editor');
  const text = surface.value;
  let at = 0;
  for (let r = 0; r < row; r++) at = text.indexOf('\\n', at) + 1;
  if (atEnd) at = text.indexOf('\\n', at) < 0 ? text.length : text.indexOf('\\n', at);
  surface.focus();
  surface.setSelectionRange(at, at);
  surface.dispatchEvent(new Event('select'));
  ${KEY_TIMER}
  return true;`;

async function timedKey(app, key, index) {
  await app.session.performActions([{ type: "key", id: "keyboard", actions: [{ type: "keyDown", value: key }, { type: "keyUp", value: key }] }]);
  await app.session.releaseActions();
  await untilTrue(app, `return window.__keyLatencies.length > ${index}`, "key");
}

async function lastLatency(app) {
  const all = await app.exec("return window.__keyLatencies");
  return all[all.length - 1];
}

const DOWN = "\uE015";
const BACKSPACE = "\uE003";

/// Down onto a block's opener row against Down onto a plain row of the same
/// block, over blocks through the file (`head` rows come before the first
/// block). The view is moved to the block first, and the two take turns
/// going first, so neither pays for drawing the rows of a new view.
async function caretMoves(app, blocks, head, trials) {
  const opener = [];
  const plain = [];
  for (let t = 0; t < trials; t++) {
    const block = 1 + Math.floor(((t + 0.5) / trials) * (blocks - 2));
    const moves = [[head + block * BLOCK, opener], [head + block * BLOCK + 3, plain]];
    if (t % 2 === 1) moves.reverse();
    await app.exec(PLACE, head + block * BLOCK + 1, false);
    await pause(800);
    for (const [target, into] of moves) {
      await app.exec(PLACE, target - 1, false);
      await pause(600);
      await timedKey(app, DOWN, 0);
      into.push(await lastLatency(app));
    }
  }
  return { opener, plain };
}

async function setBehaviour(app, on) {
  await app.exec(
    `for (const [id, value] of arguments[0]) { const s = document.getElementById(id); s.value = value; s.dispatchEvent(new Event('change', { bubbles: true })); } return true;`,
    on
      ? [["brace-pair-select", "block"], ["quote-pair-select", "same-line"], ["suggest-select", "suggest"]]
      : [["brace-pair-select", "none"], ["quote-pair-select", "none"], ["suggest-select", "none"]],
  );
}

/// A word typed letter by letter and taken back at the end of a plain row in
/// the middle, in rounds with the features on and off in turn; each round
/// starts once the text area has caught up with the last one.
async function keystrokes(app, blocks, head, word, rounds) {
  const middle = head + Math.floor(blocks / 2) * BLOCK + 3;
  const sequence = [...word, ...Array.from(word, () => BACKSPACE)];
  const timings = { on: [], off: [] };
  // The first key at a new place costs the core far more than the next ones: it is paid here, untimed.
  await app.exec(PLACE, middle, true);
  await pause(800);
  for (let i = 0; i < 2; i++) await timedKey(app, i === 0 ? "x" : BACKSPACE, i);
  for (let r = 0; r < rounds; r++) {
    for (const on of r % 2 === 0 ? [true, false] : [false, true]) {
      await setBehaviour(app, on);
      await app.exec(PLACE, middle, true);
      await pause(1500);
      for (let i = 0; i < sequence.length; i++) await timedKey(app, sequence[i], i);
      timings[on ? "on" : "off"].push(...(await app.exec("return window.__keyLatencies")));
    }
  }
  await setBehaviour(app, true);
  return timings;
}

const folders = makeUserFolders("pavix-bench-pairing-");
const cases = [];
for (const [name, kind] of Object.entries(KINDS)) {
  for (const size of [{ rows: 10_000 }, { bytes: BYTES }]) {
    const text = generate(kind, size);
    const label = size.rows ? `${name} 10,000 rows` : `${name} 3 MiB`;
    const file = path.join(folders.work, `${size.rows ? "rows" : "large"}-${name}.${name}`);
    fs.writeFileSync(file, text);
    cases.push({ name, kind, label, file, rows: text.split("\n").length, large: !size.rows });
  }
}

const line = (figure, a, b) => console.log(`${figure.padEnd(52)} ${a.toFixed(1).padStart(8)} ms ${b.toFixed(1).padStart(8)} ms   ratio ${(a / b).toFixed(2)}`);

const app = await startApp({ folders, args: cases.map((item) => item.file), env: { NO_AT_BRIDGE: "1" } });
try {
  await app.session.setTimeouts(0, 300000, 300000);
  await untilTrue(app, `return document.querySelectorAll('#tab-list [role="tab"]').length === ${cases.length}`, "tabs");
  console.log(`${"figure".padEnd(52)} ${"measured".padStart(11)} ${"baseline".padStart(11)}`);
  for (let i = 0; i < cases.length; i++) {
    const item = cases[i];
    await app.exec(`document.querySelectorAll('#tab-list [role="tab"]')[${i}].click(); return true`);
    await untilTrue(app, "return document.getElementById('editor-render-loader').dataset.visible !== 'true'", "the rendered file");
    await pause(item.large ? 4000 : 1500);
    const head = item.kind.head.length;
    const blocks = Math.floor((item.rows - head - item.kind.tail.length) / BLOCK);
    await setBehaviour(app, true);
    const trials = item.large ? (QUICK ? 3 : 6) : QUICK ? 6 : 15;
    const moves = await caretMoves(app, blocks, head, trials);
    line(`${item.label}: Down onto brackets/tags, p50`, percentile(moves.opener, 50), percentile(moves.plain, 50));
    line(`${item.label}: Down onto brackets/tags, p95`, percentile(moves.opener, 95), percentile(moves.plain, 95));
    const rounds = item.large ? 2 : QUICK ? 2 : 4;
    const { on, off } = await keystrokes(app, blocks, head, item.kind.word, rounds);
    for (const p of [50, 95]) line(`${item.label}: keystroke on / off, p${p}`, percentile(on, p), percentile(off, p));
  }
} finally {
  await app.stop();
}
