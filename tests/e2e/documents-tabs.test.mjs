// Tabs in the real application: creating, switching, closing with the
// question for unsaved changes, reordering by drag, the context menu, wheel
// scrolling, exact path identity and names shown as text.
import test from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import { makeUserFolders, sleep, waitFor, writeDialogScript } from "./harness.mjs";
import {
  activeName,
  alertText,
  click,
  clickTab,
  dragTab,
  editorText,
  expectText,
  element,
  names,
  noAlert,
  rightClickTab,
  openDocuments,
  status,
  strip,
  tabBox,
  type,
  waitForNames,
  writeFile,
} from "./documents-support.mjs";

test("tabs are created, switched and closed, asking before unsaved changes go", async () => {
  const folders = makeUserFolders();
  const [a, b, c] = ["a.txt", "b.txt", "c.txt"].map((name) => writeFile(folders, name, `${name} text\n`));
  const dialogs = writeDialogScript(folders, { open: [[a]] });
  const app = await openDocuments({ folders, args: [a, b, c], env: { PAVIX_DIALOG_SCRIPT: dialogs } });
  assert.equal(await activeName(app), "c.txt", "the last launch path is active");
  assert.deepEqual(await status(app), { path: c, count: "2 rows / 11 chars", encoding: "UTF-8", lineEnding: "LF" });

  await click(app, "#open-file");
  await waitFor(async () => (await activeName(app)) === "a.txt", { what: "the open tab activated" });
  assert.deepEqual(await names(app), ["a.txt", "b.txt", "c.txt"], "opening a path already open adds no tab");

  await clickTab(app, "b.txt");
  await waitFor(async () => (await editorText(app)) === "b.txt text\n", { what: "b in the editor" });
  await type(app, "!");
  await waitFor(async () => (await strip(app)).find((tab) => tab.name === "b.txt").dirty, { what: "the dirty dot" });
  assert.deepEqual((await strip(app)).map((tab) => tab.dirty), [false, true, false]);

  const closeMark = async (name) => app.session.elementClick(await element(app, `#tab-list [data-tab-id="${(await strip(app)).find((tab) => tab.name === name).id}"] .tab-close`));
  await closeMark("b.txt");
  assert.equal(await alertText(app), "b.txt has unsaved changes. Close it?");
  await app.session.dismissAlert();
  await sleep(200);
  assert.deepEqual(await names(app), ["a.txt", "b.txt", "c.txt"], "refusing keeps the tab");
  await expectText(app, "b.txt text\n!", "the editor text");

  await closeMark("b.txt");
  await alertText(app);
  await app.session.acceptAlert();
  await waitForNames(app, ["a.txt", "c.txt"]);
  assert.equal(await activeName(app), "a.txt", "the left neighbour becomes active");
  await expectText(app, "a.txt text\n", "the editor text");

  await closeMark("a.txt");
  assert.ok(await noAlert(app), "a clean tab closes without asking");
  await waitForNames(app, ["c.txt"]);
  assert.equal(await activeName(app), "c.txt", "closing the first tab activates the new first");

  await click(app, "#new-file");
  await waitForNames(app, ["c.txt", "Untitled"]);
  assert.equal(await activeName(app), "Untitled");
  assert.equal((await status(app)).path, "No file selected");

  // The context menu's Close.
  await rightClickTab(app, "c.txt");
  await waitFor(() => app.exec("return !document.getElementById('tab-context-menu').hidden"), { what: "the tab menu" });
  const items = await app.exec(`return [...document.querySelectorAll('#tab-context-menu [data-action]')].filter((item) => !item.hidden).map((item) => item.textContent)`);
  assert.deepEqual(items, ["Save", "Save as", "Open in new window", "Close"]);
  await click(app, '#tab-context-menu [data-action="close"]');
  await waitForNames(app, ["Untitled"]);

  await click(app, "#tab-list .tab-close");
  await waitForNames(app, []);
  assert.equal((await status(app)).path, "Open or drop a file");
  assert.equal(await app.exec("return document.querySelector('.tabbar').dataset.empty"), "true");
  assert.equal(fs.readFileSync(b, "utf8"), "b.txt text\n", "closing never writes the file");
});

test("tabs are reordered by dragging, and a short drag only switches", async () => {
  const folders = makeUserFolders();
  const paths = ["one.txt", "two.txt", "three.txt"].map((name) => writeFile(folders, name, name));
  const app = await openDocuments({ folders, args: paths });
  await dragTab(app, "one.txt", Math.round((await tabBox(app, "three.txt")).right + 150));
  await waitForNames(app, ["two.txt", "three.txt", "one.txt"], "one dragged right of the last tab");

  await dragTab(app, "one.txt", 2);
  await waitForNames(app, ["one.txt", "two.txt", "three.txt"], "one dragged left of the first tab");

  await dragTab(app, "three.txt", Math.round((await tabBox(app, "two.txt")).left + 10));
  await waitForNames(app, ["one.txt", "three.txt", "two.txt"], "three dropped on the left half of two");

  const two = await tabBox(app, "two.txt");
  await dragTab(app, "two.txt", two.x + 4);
  await waitFor(async () => (await activeName(app)) === "two.txt", { what: "a short drag switches" });
  assert.deepEqual(await names(app), ["one.txt", "three.txt", "two.txt"], "a short drag never reorders");
});

test("the wheel scrolls a strip that overflows", async () => {
  const folders = makeUserFolders();
  const paths = Array.from({ length: 30 }, (_, i) => writeFile(folders, `file-with-a-long-name-${String(i).padStart(2, "0")}.txt`, `${i}`));
  const app = await openDocuments({ folders, args: paths });
  await waitFor(() => app.exec("return document.querySelector('.tabbar').dataset.scrollable === 'true'"), { what: "a scrollable strip" });
  const before = await app.exec("return document.querySelector('.tabbar').scrollLeft");
  await app.session.performActions([
    {
      type: "wheel",
      id: "wheel",
      actions: [{ type: "scroll", x: 10, y: 10, deltaX: 0, deltaY: -400, duration: 0, origin: { "element-6066-11e4-a52e-4f735466cecf": await element(app, ".tabbar") } }],
    },
  ]);
  await waitFor(async () => (await app.exec("return document.querySelector('.tabbar').scrollLeft")) !== before, { what: "the strip to scroll" });
});

test("two files that differ only in letter case are two documents", async () => {
  const folders = makeUserFolders();
  const upper = writeFile(folders, "Notes.txt", "upper\n");
  const lower = writeFile(folders, "notes.txt", "lower\n");
  const app = await openDocuments({ folders, args: [upper, lower, upper] });
  assert.equal(await activeName(app), "Notes.txt", "the same path again activates its own tab");
  await type(app, "U");
  await clickTab(app, "notes.txt");
  await waitFor(async () => (await editorText(app)) === "lower\n", { what: "the other file's text" });
  await type(app, "L");
  await waitFor(async () => (await strip(app)).every((tab) => tab.dirty), { what: "both dirty" });

  const id = (await strip(app)).find((tab) => tab.name === "Notes.txt").id;
  await app.session.elementClick(await element(app, `#tab-list [data-tab-id="${id}"] .tab-close`));
  assert.equal(await alertText(app), "Notes.txt has unsaved changes. Close it?");
  await app.session.acceptAlert();
  await waitForNames(app, ["notes.txt"]);
  await expectText(app, "lower\nL", "the other file keeps its unsaved text");
});

test("file names are shown as text, never as markup", async () => {
  const folders = makeUserFolders();
  const name = "<img src=x onerror=window.__injected=1>.txt";
  const file = writeFile(folders, name, "safe\n");
  const app = await openDocuments({ folders, args: [file] });
  assert.equal((await status(app)).path, file);
  await sleep(300);
  assert.equal(await app.exec("return document.querySelectorAll('#tab-list img, .statusbar img').length"), 0);
  assert.equal(await app.exec("return window.__injected === undefined"), true);
  assert.equal((await strip(app))[0].tooltip, file);
});
