// See run.sh. Frame gaps are read in the page: a requestAnimationFrame loop
// records frame times while the command runs; the longest gap is the time
// the window drew nothing.
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { makeUserFolders, startApp, waitFor } from "../../tests/e2e/harness.mjs";
import { serviceServer } from "../../tests/e2e/https-support.mjs";

const LABEL = "pavix-bench-signing-label-0123456789abcdefghijklmnopqrstuvwxyzABCD";
const RUNS = Number(process.env.RUNS ?? 5);
const STARTS = Number(process.env.STARTS ?? 5);
const message = { message: "A message of the benchmark, long enough to be sent.", replyEmail: "bench@example.com" };

const commands = [
  { name: "check_app_update", args: {}, path: "/api/update.php", timeoutSeconds: 6, curl: ["-H", "Accept: application/json", "-A", "Pavix/1.3.1"] },
  { name: "check_contact_access", args: {}, path: "/editor/access.php", timeoutSeconds: 5, curl: ["-H", "Accept: text/plain", "-A", "Pavix"] },
  { name: "send_contact_message", args: message, path: "/editor/contact.php", timeoutSeconds: 12,
    curl: ["-X", "POST", "-H", "Content-Type: application/json", "-A", "Pavix", "--data-binary", JSON.stringify(message)] },
];

const answering = {
  "/api/update.php": { body: JSON.stringify({ ok: true, latestVersion: "1.3.1", publishedAt: "2026-02-03" }) },
  "/editor/access.php": { body: "1" },
  "/editor/contact.php": { body: "" },
};
const silent = Object.fromEntries(Object.keys(answering).map((key) => [key, { body: "", headerDelayMs: 3_600_000 }]));

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

/// The longest gap between animation frames while `name` runs, in ms. The
/// command is started from a script that returns at once, as a click's
/// handler would, and its end is polled. With `spinning`, the page's spinner
/// turns meanwhile, as in the contact form.
async function longestGap(app, name, args, spinning) {
  await app.exec(
    `const [name, args, spinning] = arguments;
     const spinner = document.createElement("span");
     spinner.className = "lsp-install-spinner";
     if (spinning) document.body.append(spinner);
     const state = { frames: [], done: false };
     window.__bench = state;
     const tick = (at) => { state.frames.push(at); if (!state.done) requestAnimationFrame(tick); };
     requestAnimationFrame((first) => { state.frames.push(first); requestAnimationFrame((second) => {
       state.frames.push(second);
       requestAnimationFrame(tick);
       state.started = performance.now();
       window.__PAVIX__.invoke(name, args).catch(() => {}).then(() => {
         state.ended = performance.now();
         requestAnimationFrame(() => requestAnimationFrame(() => { state.done = true; spinner.remove(); }));
       });
     }); });`,
    name,
    args,
    spinning,
  );
  const state = await waitFor(() => app.exec("return window.__bench.done ? window.__bench : null"), { timeoutMs: 60000, what: name });
  let gap = 0;
  for (let i = 1; i < state.frames.length; i++) if (state.frames[i] >= state.started - 50) gap = Math.max(gap, state.frames[i] - state.frames[i - 1]);
  return { gap, took: state.ended - state.started };
}

/// curl of the same request: its wall time in ms (a time-out counts as its limit).
function curlTime(server, command) {
  const started = process.hrtime.bigint();
  try {
    execFileSync("curl", ["-s", "-o", "/dev/null", "--cacert", server.caFile, "--max-time", String(command.timeoutSeconds),
      ...command.curl, `https://${server.host}${command.path}`], { stdio: "ignore" });
  } catch {
    // A time-out against the silent server.
  }
  return Number(process.hrtime.bigint() - started) / 1e6;
}

// A window manager, as on a desktop: without one WebKit keeps running
// animation frames while the main thread is held, and the gaps do not show.
const windowManager = spawn("openbox", [], { stdio: "ignore" });
await new Promise((resolve) => setTimeout(resolve, 500));

const folders = makeUserFolders("pavix-bench-online-");
const server = await serviceServer(folders.root, answering);
const env = { PAVIX_UPDATE_HOST: server.host, PAVIX_SITE_HOST: server.host, PAVIX_HTTP_CA_FILE: server.caFile, PAVIX_CONTACT_SIGNING_LABEL: LABEL };
// A check made now, so that no start-up check runs while commands are timed.
const noneDue = (app) => app.exec(`localStorage.setItem("editor.appUpdateLastCheckedAt", String(Date.now()));
  localStorage.setItem("editor.appUpdateCheckedAppVersion", "1.3.1");`);

const app = await startApp({ folders, env });
await app.session.setTimeouts(0, 600000, 600000);
await noneDue(app);
for (const spinning of [false, true]) {
  const trivial = [];
  for (let i = 0; i < RUNS; i++) trivial.push((await longestGap(app, "initial_file_paths", {}, spinning)).gap);
  const trivialGap = median(trivial);
  console.log(`${spinning ? "with the spinner turning" : "page at rest"}: trivial inline command (initial_file_paths) longest frame gap ${trivialGap.toFixed(1)} ms (median of ${RUNS})`);
  console.log("  inline network commands: longest frame gap, as ratios to the trivial command and to curl of the same request");
  for (const [serverName, routes, runs] of [["answering at once", answering, RUNS], ["never answering", silent, 1]]) {
    server.routes(routes);
    for (const command of commands) {
      const gaps = [];
      const held = [];
      const curls = [];
      for (let i = 0; i < runs; i++) {
        const measured = await longestGap(app, command.name, command.args, spinning);
        gaps.push(measured.gap);
        held.push(measured.took);
        curls.push(curlTime(server, command));
      }
      const gap = median(gaps);
      const curl = median(curls);
      const took = median(held);
      console.log(`  ${serverName.padEnd(17)} ${command.name.padEnd(21)} gap ${gap.toFixed(1).padStart(8)} ms  x${(gap / trivialGap).toFixed(1)} trivial  x${(gap / curl).toFixed(2)} curl;`
        + ` reply after ${took.toFixed(0)} ms (main thread held), x${(took / curl).toFixed(2)} curl (${curl.toFixed(1)} ms)`);
    }
  }
  server.routes(answering);
}
await app.stop();

// Start-up to first paint, with a check due against the silent server and with none due.
server.routes(silent);
const paintScript = `const paint = performance.getEntriesByType("paint").find((entry) => entry.name === "first-contentful-paint");
  return paint ? paint.startTime : null;`;
async function startToPaint(due) {
  const start = makeUserFolders("pavix-bench-online-start-");
  if (!due) {
    // The stored check of a previous run, written through a first start.
    const seed = await startApp({ folders: start, env });
    await noneDue(seed);
    await new Promise((resolve) => setTimeout(resolve, 300));
    await seed.stop();
  }
  const begun = Date.now();
  const measured = await startApp({ folders: start, env });
  const paint = await waitFor(() => measured.exec(paintScript), { timeoutMs: 30000, what: "the first paint" });
  const wall = Date.now() - begun;
  await measured.stop();
  fs.rmSync(start.root, { recursive: true, force: true });
  return { paint, wall };
}
const due = [];
const notDue = [];
for (let i = 0; i < STARTS; i++) {
  due.push(await startToPaint(true));
  notDue.push(await startToPaint(false));
}
const duePaint = median(due.map((entry) => entry.paint));
const notDuePaint = median(notDue.map((entry) => entry.paint));
const dueWall = median(due.map((entry) => entry.wall));
const notDueWall = median(notDue.map((entry) => entry.wall));
console.log(`start-up, update check due against the silent server vs none due (median of ${STARTS}):`);
console.log(`  navigation to first paint ${duePaint.toFixed(0)} ms vs ${notDuePaint.toFixed(0)} ms: x${(duePaint / notDuePaint).toFixed(2)}`);
console.log(`  launch to a driven page ${dueWall.toFixed(0)} ms vs ${notDueWall.toFixed(0)} ms: x${(dueWall / notDueWall).toFixed(2)}`);
server.stop();
windowManager.kill();
fs.rmSync(folders.root, { recursive: true, force: true });
process.exit(0);
