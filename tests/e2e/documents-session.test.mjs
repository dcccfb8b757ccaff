// The tab session in the real application: what comes back after a restart
// or a kill, view-only and full saves as seen in the stored files, and an
// older state that holds only paths.
import test from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { makeUserFolders, sleep, waitFor, xdotool } from "./harness.mjs";
import {
  activeName,
  clickTab,
  editorReady,
  editorText,
  element,
  expectText,
  KEY,
  press,
  readManifest,
  openDocuments,
  stateFolder,
  status,
  strip,
  type,
  writeFile,
} from "./documents-support.mjs";

const longText = Array.from({ length: 400 }, (_, i) => `line ${i + 1}`).join("\n") + "\n";

function editorView(app) {
  return app.exec("const e = document.getElementById('editor'); return { scrollTop: e.scrollTop, start: e.selectionStart, end: e.selectionEnd }");
}

/// Selects the first n characters with the keyboard and scrolls the editor with the wheel.
async function selectAndScroll(app, n) {
  await editorReady(app);
  await app.session.elementClick(await element(app, "#editor"));
  await press(app, [KEY.ctrl], KEY.home);
  await press(app, [KEY.shift], ...Array(n).fill(KEY.right));
  await app.session.performActions([
    { type: "wheel", id: "wheel", actions: [{ type: "scroll", x: 40, y: 40, deltaX: 0, deltaY: 600, duration: 0, origin: { "element-6066-11e4-a52e-4f735466cecf": await element(app, "#editor") } }] },
  ]);
  await waitFor(async () => (await editorView(app)).scrollTop > 100, { what: "the editor scrolled" });
}

function contentFiles(folders) {
  const folder = path.join(stateFolder(folders), "editor-session", "tabs");
  return fs.existsSync(folder) ? fs.readdirSync(folder).filter((name) => name.endsWith(".json")).sort() : [];
}

test("after a restart the tabs come back with their unsaved text, selection, scroll and active tab", async () => {
  const folders = makeUserFolders();
  const long = writeFile(folders, "long.txt", longText);
  const notes = writeFile(folders, "notes.txt", "saved notes\n");
  let app = await openDocuments({ folders, args: [long, notes] });
  await type(app, "unsaved words");
  await clickTab(app, "long.txt");
  await waitFor(async () => (await editorText(app)) === longText, { what: "long.txt shown" });
  await selectAndScroll(app, 4);
  const before = await editorView(app);
  assert.deepEqual([before.start, before.end], [0, 4]);
  // The view is stored by the save after the text's, which runs in the background.
  await waitFor(() => {
    const entry = readManifest(folders)?.tabs.find((tab) => tab.path === long);
    return entry?.scrollTop === before.scrollTop && entry?.selectionEnd === 4;
  }, { what: "the view stored" });
  await app.stop();
  assert.equal(fs.readFileSync(notes, "utf8"), "saved notes\n", "unsaved text is never written to the user's file");

  app = await openDocuments({ folders, tabs: ["long.txt", "notes.txt"] });
  assert.equal(await activeName(app), "long.txt");
  await waitFor(async () => (await editorView(app)).scrollTop === before.scrollTop, { what: "the scroll position back" });
  const view = await editorView(app);
  assert.deepEqual([view.start, view.end], [0, 4], "the selection back");
  assert.deepEqual((await strip(app)).map((tab) => tab.dirty), [false, true]);
  await clickTab(app, "notes.txt");
  await waitFor(async () => (await editorText(app)) === "saved notes\nunsaved words", { what: "the unsaved text back" });
});

test("a restart with no change saves only the view; typing saves that tab's text alone", async () => {
  const folders = makeUserFolders();
  const a = writeFile(folders, "a.txt", longText);
  const b = writeFile(folders, "b.txt", "bee\n");
  let app = await openDocuments({ folders, args: [a, b] });
  await waitFor(() => contentFiles(folders).length === 2, { what: "two stored tabs" });
  await sleep(400);
  await app.stop();
  const stored = contentFiles(folders);
  const times = Object.fromEntries(stored.map((name) => [name, fs.statSync(path.join(stateFolder(folders), "editor-session", "tabs", name)).mtimeMs]));

  app = await openDocuments({ folders, tabs: ["a.txt", "b.txt"] });
  await clickTab(app, "a.txt");
  await selectAndScroll(app, 2);
  const manifest = () => readManifest(folders);
  await waitFor(() => manifest()?.tabs.find((tab) => tab.path === a)?.selectionEnd === 2, { what: "the view stored" });
  assert.deepEqual(contentFiles(folders), stored, "a view-only save writes no content file");
  for (const name of stored) {
    assert.equal(fs.statSync(path.join(stateFolder(folders), "editor-session", "tabs", name)).mtimeMs, times[name], `${name} untouched`);
  }
  assert.equal(manifest().activeTabId, manifest().tabs[0].id);

  await clickTab(app, "b.txt");
  await type(app, "!");
  // The new content file is written before the old one is removed: wait for both steps.
  const replaced = () => {
    const now = contentFiles(folders);
    return now.length === 2 && now.filter((name) => stored.includes(name)).length === 1;
  };
  await waitFor(replaced, { what: "b's text in a new content file, its old one removed and a's kept as it was" }).catch((error) => {
    throw new Error(`${error.message}: stored ${stored.join(", ")}, now ${contentFiles(folders).join(", ")}`);
  });
});

test("unsaved text typed a second before the application is killed comes back", async () => {
  const folders = makeUserFolders();
  const file = writeFile(folders, "draft.txt", "draft\n");
  let app = await openDocuments({ folders, args: [file] });
  await type(app, "last words");
  await sleep(1000);
  process.kill(await app.pid(), "SIGKILL");
  await app.stop();
  app = await openDocuments({ folders, tabs: ["draft.txt"] });
  await waitFor(async () => (await editorText(app)) === "draft\nlast words", { what: "the text typed before the kill" });
  assert.equal((await strip(app))[0].dirty, true);
});

test("a stored state that holds only paths opens them", async () => {
  const folders = makeUserFolders();
  const a = writeFile(folders, "a.txt", "a\n");
  const b = writeFile(folders, "b.txt", "b\n");
  fs.mkdirSync(stateFolder(folders), { recursive: true, mode: 0o700 });
  fs.writeFileSync(path.join(stateFolder(folders), "editor-state.json"), JSON.stringify({ openPaths: [a, b], activePath: a }) + "\n");
  const app = await openDocuments({ folders, tabs: ["a.txt", "b.txt"] });
  assert.equal(await activeName(app), "a.txt");
  assert.equal((await status(app)).path, a);
});

test("edits made just before the main window is closed are stored", async () => {
  const folders = makeUserFolders();
  const file = writeFile(folders, "closing.txt", "start\n");
  let app = await openDocuments({ folders, args: [file] });
  const held = await app.invoke("window|hold_close", { hold: true });
  assert.ok(held.ok, `the host holds the close for the page: ${held.reason}`);
  await type(app, "closing words");
  const [id] = await app.windowIds();
  // Closed at once, well inside the session save's delay, as the window manager closes it.
  await xdotool("windowactivate", "--sync", id, "key", "--clearmodifiers", "alt+F4");
  const pid = await app.pid();
  await waitFor(() => {
    try {
      process.kill(pid, 0);
      return false;
    } catch {
      return true;
    }
  }, { what: "the application to end" });
  await app.stop();
  app = await openDocuments({ folders, tabs: ["closing.txt"] });
  await expectText(app, "start\nclosing words", "the last edits back");
});
