// Keys on the editor's test page in the benchmarks' WebKitGTK host, with the
// time spent in each method of the editor's parts over the timed keys
// (inclusive; a forced layout counts in the method that read layout first).
// A tool for finding costs, not a benchmark.
//   node key-calls.mjs CONTENT ROWS PLACE [--steady] [--codemirror] [--jump] [--timeline]
// (--jump: Ctrl+End and Ctrl+Home in turn instead of typed keys)
// (--codemirror: the same keys in CodeMirror 6, as the baseline, without the method table)
// (--timeline: also the slow calls and the keys, in the order they came)
//   e.g. node key-calls.mjs "JS strings" 1000 middle
import { TYPING_CONTENTS } from "./generate.mjs";
import { openBenchPage } from "./bench-page.mjs";
import { percentile } from "./pages.mjs";
import { COUNT_CALLS, REPORT_CALLS, REPORT_TIMELINE } from "./method-timer.mjs";

const [contentName = "JavaScript", rowsArg = "1000", where = "middle"] = process.argv.slice(2);
const steady = process.argv.includes("--steady");
const codemirror = process.argv.includes("--codemirror");
const content = TYPING_CONTENTS.find((c) => c.name === contentName);
if (!content) throw new Error(`no content "${contentName}": ${TYPING_CONTENTS.map((c) => c.name).join(", ")}`);
const KEYS = Number(process.env.KEYS ?? 20);
const BACKSPACE = "\uE003";
const CONTROL = "\uE009";
const jump = process.argv.includes("--jump");
const timeline = process.argv.includes("--timeline");
const key = (i) => (jump ? (i % 2 === 0 ? "\uE010" : "\uE011") : i % 5 === 4 ? BACKSPACE : "x");
const plainStroke = (value) => [{ type: "keyDown", value }, { type: "keyUp", value }];
const stroke = (value) => (value === "\uE010" || value === "\uE011" ? [{ type: "keyDown", value: CONTROL }, ...plainStroke(value), { type: "keyUp", value: CONTROL }] : plainStroke(value));

const { page, close } = await openBenchPage(codemirror ? "cm-page.js" : "ours-page.js", "key-calls");
try {
  await page.evaluate((text, extension) => window.benchEditor.setText(text, extension), content.rows(Number(rowsArg)), content.extension);
  await page.waitForFunction(() => window.benchEditor.coloured(), { timeoutMs: 300_000 });
  await page.waitForTimeout(1000);
  await page.evaluate((w) => window.benchEditor.caretTo(w), where);
  await page.waitForTimeout(400);
  // An untimed key and Backspace settle the caret as a click would.
  await page.keys([...plainStroke("x"), ...plainStroke(BACKSPACE)]);
  await page.waitForTimeout(1200);
  if (!codemirror) await page.evaluate(new Function(COUNT_CALLS));
  await page.evaluate(() => {
    window.benchLatencies = [];
    window.benchKeyTimes = [];
  });
  if (steady) {
    await page.keys(Array.from({ length: KEYS }, (_, i) => [...stroke(key(i)), { type: "pause", duration: 100 }]).flat());
  } else {
    for (let i = 0; i < KEYS; i++) {
      await page.keys(stroke(key(i)));
      await page.waitForFunction((n) => window.benchLatencies.length >= n, { timeoutMs: 600_000, args: [i + 1] });
    }
  }
  await page.waitForFunction((n) => window.benchLatencies.length >= n, { timeoutMs: 600_000, args: [KEYS] });
  const latencies = await page.evaluate(() => window.benchLatencies);
  if (!codemirror) console.log(await page.evaluate(REPORT_CALLS));
  if (!codemirror && timeline) console.log(await page.evaluate(REPORT_TIMELINE));
  console.log(`${contentName}, ${rowsArg} rows, ${where}${codemirror ? ", CodeMirror 6" : ""}${steady ? ", 10 a second" : ""}${jump ? ", Ctrl+End and Ctrl+Home" : ""}: keys ${latencies.map((ms) => ms.toFixed(0)).join(" ")}`);
  console.log(`p50 ${percentile(latencies, 50).toFixed(1)} ms, p95 ${percentile(latencies, 95).toFixed(1)} ms`);
} finally {
  await close();
}
