// The page's alerts and questions are titled with the application's name.
// Outside automation the host shows them as its own dialogs; under
// automation WebKit's own box stays, since that is the one WebKitWebDriver
// answers (the documents tests drive it through the alert commands).
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { appEnvironment, makeUserFolders, pavixBinary, sleep, waitFor, windowGeometry, xdotool } from "./harness.mjs";

async function visibleWindows(pid, title) {
  try {
    const { stdout } = await xdotool("search", "--all", "--onlyvisible", "--pid", String(pid), "--name", title);
    return stdout.split(/\s+/).filter(Boolean);
  } catch {
    return [];
  }
}

test("the page's alert shows as a dialog titled Pavix, and its button closes it", async (t) => {
  const folders = makeUserFolders();
  // Opening a binary file makes the page alert.
  const binary = path.join(folders.work, "image.bin");
  fs.writeFileSync(binary, Buffer.from([0x89, 0x50, 0x00, 0x01, 0x02]));
  const app = spawn(pavixBinary(), [binary], { env: appEnvironment(folders), cwd: folders.work, stdio: ["ignore", "ignore", "pipe"] });
  let stderr = "";
  app.stderr.on("data", (chunk) => (stderr += chunk));
  t.after(async () => {
    if (app.exitCode === null) {
      app.kill("SIGTERM");
      await Promise.race([new Promise((resolve) => app.once("exit", resolve)), sleep(5000)]);
    }
  });

  // The main window and, in front of it, the dialog: both named "Pavix".
  const windows = await waitFor(async () => {
    const found = await visibleWindows(app.pid, "^Pavix$");
    return found.length === 2 && found;
  }, { timeoutMs: 20000, what: `a dialog titled Pavix beside the main window (app output: ${stderr})` });
  const sizes = await Promise.all(windows.map(async (id) => ({ id, ...(await windowGeometry(id)) })));
  const dialog = sizes.sort((a, b) => a.width * a.height - b.width * b.height)[0];
  assert.ok(dialog.width < 1000 && dialog.height < 720, `the dialog is the smaller window: ${JSON.stringify(sizes)}`);
  assert.deepEqual(await visibleWindows(app.pid, "JavaScript"), []);

  await xdotool("windowactivate", "--sync", dialog.id);
  await xdotool("key", "--clearmodifiers", "Return");
  await waitFor(async () => (await visibleWindows(app.pid, "^Pavix$")).length === 1, { what: "the dialog closed" });
  assert.equal(app.exitCode, null, "the app goes on");
});
