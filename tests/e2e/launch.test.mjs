// Start-up: a second launch hands its files to the running instance; no
// display means exit code 101 with one line.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { appEnvironment, makeUserFolders, runPavix, sleep, startApp, waitFor, xdotool } from "./harness.mjs";

test("a second launch with a relative path opens that folder's file in the running instance and exits 0", async () => {
  const folders = makeUserFolders();
  const other = path.join(folders.root, "elsewhere");
  fs.mkdirSync(other);
  fs.writeFileSync(path.join(other, "README.md"), "# from elsewhere\n");
  fs.writeFileSync(path.join(folders.work, "README.md"), "# the first instance's folder\n");
  const app = await startApp({ folders });
  await app.record("open-files");

  // The hand-over happens before any display is opened.
  const env = appEnvironment(folders);
  delete env.DISPLAY;
  const second = await runPavix({ folders, args: ["README.md", "missing.md", "."], env, cwd: other });
  assert.equal(second.code, 0, second.stderr);

  const events = await waitFor(async () => {
    const seen = await app.recorded("open-files");
    return seen.length ? seen : null;
  }, { what: "open-files" });
  assert.deepEqual(events, [{ paths: [fs.realpathSync(path.join(other, "README.md"))] }]);

  // A second launch without files sends no event.
  const bare = await runPavix({ folders, env, cwd: other });
  assert.equal(bare.code, 0, bare.stderr);
  assert.equal((await app.recorded("open-files")).length, 1);
  assert.deepEqual(await app.invoke("window|is_visible"), { ok: true, value: true });
});

test("a start without a display fails with exit code 101 and one line on standard error", async () => {
  const folders = makeUserFolders();
  const env = appEnvironment(folders);
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const result = await runPavix({ folders, env });
  assert.equal(result.code, 101);
  const lines = result.stderr.split("\n").filter((line) => line.length > 0);
  assert.equal(lines.length, 1, result.stderr);
  assert.match(lines[0], /display/);
});

test("a second launch with a file brings a minimised main window back; one without files leaves it minimised", async () => {
  const folders = makeUserFolders();
  fs.writeFileSync(path.join(folders.work, "notes.txt"), "notes\n");
  const app = await startApp({ folders });
  const [id] = await waitFor(async () => {
    const ids = await app.windowIds("Pavix");
    return ids.length === 1 ? ids : null;
  }, { what: "the main window" });
  const minimised = async () => (await app.invoke("window|is_minimized")).value;

  await xdotool("windowminimize", id);
  await waitFor(minimised, { what: "main minimised" });
  const env = appEnvironment(folders);
  const bare = await runPavix({ folders, env });
  assert.equal(bare.code, 0, bare.stderr);
  await sleep(500);
  assert.equal(await minimised(), true, "a launch without files does not unminimise");

  const withFile = await runPavix({ folders, args: ["notes.txt"], env });
  assert.equal(withFile.code, 0, withFile.stderr);
  await waitFor(async () => (await minimised()) === false, { what: "main restored" });
  assert.deepEqual(await app.invoke("window|is_visible"), { ok: true, value: true });
});
