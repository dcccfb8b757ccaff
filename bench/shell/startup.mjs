// Start-up of the editor shell in the real application: from the process start
// to the first contentful paint of the editor page, read from the page's
// performance timeline through WebDriver; median of several fresh starts.
//
// Baseline, measured in the same runs and host: the start-up of a minimal page
// (the tab-preview page, one line of text), taken as the host's own start
// (process start to the main page's navigation start) plus that page's
// navigation start to its first contentful paint in a window of the same host.
import fs from "node:fs";
import { makeUserFolders, startApp, waitFor } from "../../tests/e2e/harness.mjs";

const RUNS = Number(process.env.RUNS ?? 7);
const CLOCK_TICKS = 100; // USER_HZ on Linux

/// The process's start as milliseconds since 1970 (10 ms resolution).
function processStartMs(pid) {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  const startTicks = Number(fields[19]);
  const uptimeSeconds = Number(fs.readFileSync("/proc/uptime", "utf8").split(" ")[0]);
  const now = Date.now();
  return now - (uptimeSeconds - startTicks / CLOCK_TICKS) * 1000;
}

/// The page's navigation start and first contentful paint, both in ms since 1970.
const paintScript = `
  const paint = performance.getEntriesByType("paint").find((entry) => entry.name === "first-contentful-paint");
  return paint ? { origin: performance.timeOrigin, paint: performance.timeOrigin + paint.startTime } : null;`;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

const shell = [];
const baseline = [];
const shellPage = [];
const minimalPage = [];
for (let run = 0; run < RUNS; run++) {
  const app = await startApp({ folders: makeUserFolders("pavix-bench-shell-"), env: { NO_AT_BRIDGE: "1" } });
  try {
    const started = processStartMs(await app.pid());
    const main = await waitFor(() => app.exec(paintScript), { what: "the editor page's first paint" });
    const label = `tab-preview-bench${run}`;
    await app.invoke("webview|create_webview_window", { label, url: "tab-preview.html?title=bench", width: 240, height: 44 });
    await app.switchToLabel(label);
    const minimal = await waitFor(() => app.exec(paintScript), { what: "the minimal page's first paint" });
    shell.push(main.paint - started);
    shellPage.push(main.paint - main.origin);
    minimalPage.push(minimal.paint - minimal.origin);
    baseline.push(main.origin - started + (minimal.paint - minimal.origin));
  } finally {
    await app.stop();
  }
}

const shellMedian = median(shell);
const baselineMedian = median(baseline);
console.log(`shell start-up, process start to first paint: median ${shellMedian.toFixed(0)} ms over ${RUNS} starts (${shell.map((v) => v.toFixed(0)).join(", ")})`);
console.log(`minimal page start-up in the same host: median ${baselineMedian.toFixed(0)} ms (${baseline.map((v) => v.toFixed(0)).join(", ")})`);
console.log(`ratio shell / minimal page: ${(shellMedian / baselineMedian).toFixed(2)}`);
console.log(`page part alone, navigation start to first paint: shell ${median(shellPage).toFixed(0)} ms, minimal page ${median(minimalPage).toFixed(0)} ms`);
