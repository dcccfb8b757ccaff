// Files that reach the windows from outside the page, in the real
// application: dropped by the system's drag protocol, named by a second
// launch, or opened in one window while another holds them.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { appEnvironment, dragFiles, makeUserFolders, runPavix, sleep, waitFor, writeDialogScript } from "./harness.mjs";
import { activeName, click, expectText, names, openDocuments, type, waitForNames, writeFile } from "./documents-support.mjs";
import { dragTabToScreen, frameOf, switchToPrefix, tearOff, windowLabels } from "./windows-support.mjs";

/// Samples the drop overlay while `work` runs; answers the values it took.
async function overlayDuring(app, work) {
  const seen = new Set();
  let running = true;
  const sampling = (async () => {
    while (running) {
      seen.add(await app.exec("return document.getElementById('drop-overlay').dataset.visible").catch(() => "gone"));
      await sleep(30);
    }
  })();
  try {
    await work();
  } finally {
    running = false;
    await sampling;
  }
  return seen;
}

test("files and folders dropped on the window open in order, the last folder as the workspace; the editor's text stays", async () => {
  const folders = makeUserFolders();
  const start = writeFile(folders, "start.txt", "start\n");
  const one = writeFile(folders, "one.txt", "one\n");
  const two = writeFile(folders, "two.md", "# two\n");
  const first = path.join(folders.work, "first-folder");
  const second = path.join(folders.work, "second-folder");
  for (const folder of [first, second]) fs.mkdirSync(folder);
  fs.writeFileSync(path.join(second, "inside.txt"), "inside\n");
  const app = await openDocuments({ folders, args: [start] });
  await expectText(app, "start\n");
  const frame = await frameOf(app, "main");

  // Dropped on the editor's text.
  const seen = await overlayDuring(app, () => dragFiles([one, first, path.join(folders.work, "missing.txt"), second, two], { x: frame.x + 500, y: frame.y + 350 }));
  assert.ok(seen.has("true"), "the overlay shows while the files are over the window");
  await waitForNames(app, ["start.txt", "one.txt", "two.md"]);
  assert.equal(await activeName(app), "two.md");
  await waitFor(() => app.exec("return document.getElementById('folder-root-name').textContent === 'second-folder'"), { what: "the second folder as the workspace" });
  assert.equal(await app.exec("return document.getElementById('drop-overlay').dataset.visible"), "false");
  assert.equal(await app.exec("return location.href"), "pavix://localhost/index.html");
  await click(app, '#tab-list [role="tab"]');
  await expectText(app, "start\n", "the dropped names never reach the text");

  // Over the window and away again: the overlay comes and goes, nothing opens.
  const three = writeFile(folders, "three.txt", "three\n");
  const passing = await overlayDuring(app, () => dragFiles([three], { x: frame.x + 500, y: frame.y + 350 }, { away: true }));
  assert.ok(passing.has("true"), "the overlay shows while the file is over the window");
  assert.equal(await app.exec("return document.getElementById('drop-overlay').dataset.visible"), "false");
  await sleep(500);
  assert.deepEqual(await names(app), ["start.txt", "one.txt", "two.md"]);
});

test("files dropped on a torn-off window open there", async () => {
  const folders = makeUserFolders();
  const a = writeFile(folders, "a.txt", "alpha\n");
  const b = writeFile(folders, "b.txt", "beta\n");
  const dropped = writeFile(folders, "dropped.txt", "dropped\n");
  const app = await openDocuments({ folders, args: [a, b] });
  const label = await tearOff(app, "b.txt");
  const frame = await frameOf(app, label);
  await dragFiles([dropped], { x: frame.x + Math.round(frame.width / 2), y: frame.y + Math.round(frame.height / 2) });
  await waitForNames(app, ["b.txt", "dropped.txt"]);
  await expectText(app, "dropped\n");
  await app.switchToLabel("main");
  assert.deepEqual(await names(app), ["a.txt"]);
});

test("a second launch opens its file in main, or shows it where a torn-off window holds it; with only torn-off windows nothing opens", async () => {
  const folders = makeUserFolders();
  const a = writeFile(folders, "a.txt", "alpha\n");
  const b = writeFile(folders, "b.txt", "beta\n");
  const c = writeFile(folders, "c.txt", "gamma\n");
  const app = await openDocuments({ folders, args: [a, b] });
  const env = appEnvironment(folders);

  const launched = await runPavix({ folders, args: [c], env });
  assert.equal(launched.code, 0, launched.stderr);
  await waitForNames(app, ["a.txt", "b.txt", "c.txt"]);
  assert.equal(await activeName(app), "c.txt");
  await expectText(app, "gamma\n");

  // Held by main already: its tab is activated.
  assert.equal((await runPavix({ folders, args: [a], env })).code, 0);
  await waitFor(async () => (await activeName(app)) === "a.txt", { what: "a activated" });
  assert.deepEqual(await names(app), ["a.txt", "b.txt", "c.txt"]);

  // Held by a torn-off window: shown there, not opened again in main.
  const label = await tearOff(app, "b.txt");
  await app.switchToLabel("main");
  await waitForNames(app, ["a.txt", "c.txt"]);
  assert.equal((await runPavix({ folders, args: [b], env })).code, 0);
  await waitFor(async () => (await app.invoke("window|is_focused", { label })).value === true, { what: "the torn-off window brought forward" });
  await sleep(300);
  assert.deepEqual(await names(app), ["a.txt", "c.txt"]);

  // Only torn-off windows: main's two tabs go one after the other.
  for (const name of ["a.txt", "c.txt"]) {
    await click(app, `#tab-list [role="tab"][title$="${name}"] .tab-close`);
    await sleep(300);
  }
  await switchToPrefix(app, "detached-");
  await waitFor(async () => JSON.stringify(await windowLabels(app)) === JSON.stringify([label]), { what: "main closed" });
  const d = writeFile(folders, "d.txt", "delta\n");
  assert.equal((await runPavix({ folders, args: [d], env })).code, 0);
  await sleep(1000);
  assert.deepEqual(await windowLabels(app), [label]);
  assert.deepEqual(await names(app), ["b.txt"]);
});

test("opening in a torn-off window a file that main holds brings main forward on that tab", async () => {
  const folders = makeUserFolders();
  const a = writeFile(folders, "a.txt", "alpha\n");
  const b = writeFile(folders, "b.txt", "beta\n");
  const dialogs = writeDialogScript(folders, { open: [[a]] });
  const app = await openDocuments({ folders, args: [a, b], env: { PAVIX_DIALOG_SCRIPT: dialogs } });
  await tearOff(app, "b.txt");
  await waitFor(async () => (await app.invoke("window|is_focused")).value === true, { what: "the torn-off window focused" });
  await click(app, "#open-file");
  await waitFor(async () => (await app.invoke("window|is_focused", { label: "main" })).value === true, { what: "main focused" });
  assert.deepEqual(await names(app), ["b.txt"], "no copy is made");
  await app.switchToLabel("main");
  assert.equal(await activeName(app), "a.txt");
});

test("a dirty tab dragged onto a window that holds its file stays in its own window with its text", async () => {
  const folders = makeUserFolders();
  const a = writeFile(folders, "a.txt", "alpha\n");
  const b = writeFile(folders, "b.txt", "beta\n");
  const dialogs = writeDialogScript(folders, { save: [b] });
  const app = await openDocuments({ folders, args: [a, b], env: { PAVIX_DIALOG_SCRIPT: dialogs } });
  const label = await tearOff(app, "b.txt");
  await type(app, "!");
  await expectText(app, "beta\n!");

  // main comes to hold the same file: a new tab saved under its name.
  await app.switchToLabel("main");
  await waitForNames(app, ["a.txt"]);
  await click(app, "#new-file");
  await type(app, "new");
  await click(app, "#save-file");
  await waitForNames(app, ["a.txt", "b.txt"]);
  await app.switchToLabel(label);
  // Out of main's way, so that a point of main is free to drop on.
  await app.invoke("window|set_position", { x: 760, y: 560 });
  await sleep(300);
  const main = await frameOf(app, "main");
  const own = await frameOf(app, label);
  const over = { x: main.x + 150, y: main.y + main.height - 60 };
  assert.ok(over.x < own.x || over.y > own.y + own.height, "the drop point is outside the torn-off window");
  await dragTabToScreen(app, "b.txt", over);
  await sleep(800);
  assert.deepEqual(await windowLabels(app), [label, "main"].sort());
  assert.deepEqual(await names(app), ["b.txt"], "the dirty tab stays");
  await expectText(app, "beta\n!");
  await app.switchToLabel("main");
  assert.deepEqual(await names(app), ["a.txt", "b.txt"]);
  assert.equal(await activeName(app), "b.txt", "main shows its own tab of the file");
  await expectText(app, "new");
});
