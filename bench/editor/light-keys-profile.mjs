// Where the time of a key goes in light mode on a 50 MiB file, in the real
// application: the web process is sampled by perf while keys are typed at
// one place (top, middle or end), one at a time. A tool for finding costs,
// not a benchmark.
// With --undo the keys are followed by as many Ctrl+Z, timed the same way.
//   bench/in-app.sh bench/editor/light-keys-profile.mjs BUILD_DIR [--perf FILE] [--where middle] [--keys 20] [--size MiB] [--undo]
import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { makeUserFolders, startApp, writeDialogScript } from "../../tests/e2e/harness.mjs";
import { PLACE_CARET, typeTimedKeys, untilTrue, writeRowsFile } from "./in-app-keys.mjs";
import { javascriptRows } from "./generate.mjs";

const MiB = 1024 * 1024;
const option = (name, fallback) => { const at = process.argv.indexOf(name); return at < 0 ? fallback : process.argv[at + 1]; };
const perfFile = option("--perf", null);
const where = option("--where", "middle");
const keys = Number(option("--keys", 20));
const size = Number(option("--size", 50)) * MiB;
const folders = makeUserFolders("pavix-profile-keys-");
const small = path.join(folders.work, "small.js");
fs.writeFileSync(small, javascriptRows(100));
const large = path.join(folders.work, "large.js");
writeRowsFile(large, size);
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const dialogs = writeDialogScript(folders, { open: [[large]] });
const app = await startApp({ folders, args: [small], env: { PAVIX_DIALOG_SCRIPT: dialogs, NO_AT_BRIDGE: "1" } });
let perf = null;
try {
  await app.session.setTimeouts(0, 300000, 300000);
  await untilTrue(app, `return document.querySelectorAll('#tab-list [role="tab"]').length === 1 && document.getElementById('editor-render-loader').dataset.visible !== 'true'`, "the small file");
  await app.exec("document.getElementById('open-file').click(); return true");
  await untilTrue(app, "return !document.getElementById('large-file-modal').hidden", "the large-file question");
  await app.exec("document.getElementById('large-file-light').click(); return true");
  await untilTrue(app, `return document.querySelectorAll('#tab-list [role="tab"]').length === 2 && document.getElementById('editor-render-loader').dataset.visible !== 'true'`, "the large file");
  await pause(3000);
  await app.exec(PLACE_CARET, where);
  await pause(1500);
  if (perfFile) {
    perf = spawn("perf", ["record", "-F", "1999", "-g", "-o", perfFile, "-p", (await app.webProcessIds()).join(",")], { stdio: "ignore" });
    await pause(500);
  }
  const times = await typeTimedKeys(app, keys);
  if (perf) {
    perf.kill("SIGINT");
    await new Promise((resolve) => perf.on("exit", resolve));
  }
  const summary = (what, values) => {
    const sorted = [...values].sort((a, b) => a - b);
    console.log(`${what} at the ${where}: p50 ${sorted[Math.floor(sorted.length / 2)].toFixed(1)} ms, p95 ${sorted[Math.min(sorted.length - 1, Math.floor(0.95 * sorted.length))].toFixed(1)} ms; all ${values.map((t) => t.toFixed(0)).join(" ")}`);
  };
  summary("keys", times);
  if (process.argv.includes("--undo")) {
    await app.exec("window.__keyLatencies = []; return true");
    for (let i = 0; i < keys; i++) {
      await app.session.performActions([{ type: "key", id: "keyboard", actions: [{ type: "keyDown", value: "\uE009" }, { type: "keyDown", value: "z" }, { type: "keyUp", value: "z" }, { type: "keyUp", value: "\uE009" }] }]);
      await app.session.releaseActions();
      await untilTrue(app, `return window.__keyLatencies.length > ${2 * i}`, "undo");
      await pause(50);
    }
    // Each Ctrl+Z is two key-downs (Control, then z); the z is the undo.
    summary("undo", (await app.exec("return window.__keyLatencies")).filter((_, i) => i % 2 === 1));
  }
} finally {
  await app.stop();
  fs.rmSync(folders.root, { recursive: true, force: true });
}
