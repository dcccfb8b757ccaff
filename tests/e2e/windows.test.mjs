// Tabs across windows in the real application: "Open in new window" carries
// a tab with its unsaved text into a window of its own, the source lets it go
// only once the new window has it, and a window left without tabs closes.
import assert from "node:assert/strict";
import { test } from "node:test";
import { makeUserFolders, sleep, waitFor } from "./harness.mjs";
import { click, editorText, expectText, openDocuments, readManifest, status, strip, type, waitForNames, writeFile } from "./documents-support.mjs";
import { dragTabToScreen, frameOf, openInNewWindow, stateFiles, switchToPrefix, tearOff, windowLabels } from "./windows-support.mjs";

const SCREEN = { width: 1600, height: 1200 };

for (const scale of ["1", "2"]) {
  test(`"Open in new window" carries a dirty tab with its text, format and view into a new window (GDK_SCALE=${scale})`, async () => {
    const folders = makeUserFolders();
    const a = writeFile(folders, "a.txt", "alpha\n");
    const b = writeFile(folders, "b.txt", "\uFEFFbeta\r\nsecond\r\n");
    const app = await openDocuments({ folders, args: [a, b], env: { GDK_SCALE: scale } });
    await type(app, "typed ");
    await expectText(app, "beta\nsecond\ntyped ");
    await waitFor(async () => (await strip(app)).find((tab) => tab.name === "b.txt").dirty, { what: "b dirty" });
    const before = await status(app);
    assert.deepEqual([before.encoding, before.lineEnding], ["UTF-8 BOM", "CRLF"]);
    const selection = await app.exec("const e = document.getElementById('editor'); return [e.selectionStart, e.selectionEnd]");

    await openInNewWindow(app, "b.txt");
    const label = await switchToPrefix(app, "detached-");
    const id = label.slice("detached-".length);
    assert.equal(await app.exec("return location.search"), `?detachedTab=${encodeURIComponent(id)}`);
    await waitForNames(app, ["b.txt"]);
    assert.equal((await strip(app))[0].dirty, true);
    await expectText(app, "beta\nsecond\ntyped ");
    assert.deepEqual(await status(app), before, "path, count, encoding and line ending travel with the tab");
    await waitFor(
      async () => JSON.stringify(await app.exec("const e = document.getElementById('editor'); return [e.selectionStart, e.selectionEnd]")) === JSON.stringify(selection),
      { what: "the selection carried over" },
    );
    assert.deepEqual(await app.invoke("window|title"), { ok: true, value: "b.txt" });
    const frame = await frameOf(app, label);
    const factor = Number(scale);
    assert.ok(frame.width / factor >= 640 && frame.height / factor >= 420, JSON.stringify(frame));
    assert.ok(frame.x >= 0 && frame.y >= 0, JSON.stringify(frame));
    assert.ok(frame.x + frame.width <= SCREEN.width && frame.y + frame.height <= SCREEN.height, `on screen: ${JSON.stringify(frame)}`);

    await app.switchToLabel("main");
    await waitForNames(app, ["a.txt"]);
    await waitFor(() => readManifest(folders)?.tabs?.length === 1, { what: "the session without b" });
    assert.equal(readManifest(folders).tabs[0].path, a);

    // The torn-off window keeps no session and no geometry.
    const stored = stateFiles(folders);
    await app.switchToLabel(label);
    await type(app, "more ");
    await app.invoke("window|set_position", { x: 40, y: 40 });
    await sleep(800);
    assert.deepEqual(stateFiles(folders), stored);
  });
}

test("tearing off the only tab of main closes main once the new window has it; the next start restores no stale tab", async () => {
  const folders = makeUserFolders();
  const a = writeFile(folders, "a.txt", "alpha\n");
  let app = await openDocuments({ folders, args: [a] });
  await waitFor(() => readManifest(folders)?.tabs?.length === 1, { what: "the session with a" });
  const label = await tearOff(app, "a.txt");
  await waitFor(async () => JSON.stringify(await windowLabels(app)) === JSON.stringify([label]), { what: "main closed" });
  assert.deepEqual(readManifest(folders).tabs, [], "main wrote its session before it closed");

  await app.stop();
  app = await openDocuments({ folders });
  await sleep(500);
  assert.deepEqual(await strip(app), [], "nothing comes back");
});

test("a torn-off window without a hand-over starts with one untitled tab; closing its last tab closes it", async () => {
  const folders = makeUserFolders();
  const a = writeFile(folders, "a.txt", "alpha\n");
  const app = await openDocuments({ folders, args: [a] });
  const made = await app.invoke("webview|create_webview_window", { label: "detached-none", url: "/?detachedTab=none", width: 700, height: 500 });
  assert.equal(made.ok, true, made.reason);
  await switchToPrefix(app, "detached-none");
  await waitForNames(app, ["Untitled"]);
  assert.equal(await editorText(app), "");
  await click(app, "#tab-list .tab-close");
  await waitFor(async () => JSON.stringify(await windowLabels(app).catch(() => null)) !== JSON.stringify(["detached-none", "main"]), { what: "the window closed" });
  await app.switchToLabel("main");
  assert.deepEqual(await windowLabels(app), ["main"]);
  await waitForNames(app, ["a.txt"]);
});

test("a tab dragged out shows the preview window, opens a window of its own at the pointer, and dragged onto main moves back with its text", async () => {
  const folders = makeUserFolders();
  const a = writeFile(folders, "a.txt", "alpha\n");
  const b = writeFile(folders, "b.txt", "beta\n");
  const app = await openDocuments({ folders, args: [a, b] });
  await type(app, "!");
  await expectText(app, "beta\n!");
  const main = await frameOf(app, "main");
  const outside = { x: Math.min(SCREEN.width - 20, main.x + main.width + 200), y: Math.min(SCREEN.height - 20, main.y + main.height + 150) };

  let during = null;
  await dragTabToScreen(app, "b.txt", outside, {
    during: async () => {
      const preview = await waitFor(async () => (await windowLabels(app)).find((label) => label.startsWith("tab-preview-")), { what: "the preview window" });
      await sleep(200);
      during = {
        frame: await frameOf(app, preview),
        inPage: await app.exec("return document.getElementById('tab-drag-preview').hidden"),
        focused: (await app.invoke("window|is_focused", { label: preview })).value,
        decorated: (await app.invoke("window|is_decorated", { label: preview })).value,
      };
    },
  });
  assert.equal(during.inPage, true, "the in-page preview hides outside the viewport");
  assert.equal(during.focused, false);
  assert.equal(during.decorated, false);
  assert.deepEqual([during.frame.width, during.frame.height], [240, 44]);
  assert.ok(Math.abs(during.frame.x - outside.x) <= 222 && during.frame.x < outside.x, `preview left of the pointer: ${JSON.stringify(during.frame)}`);
  assert.ok(during.frame.y < outside.y && outside.y - during.frame.y <= 36, `preview above the pointer: ${JSON.stringify(during.frame)}`);

  const label = await switchToPrefix(app, "detached-");
  await waitForNames(app, ["b.txt"]);
  await expectText(app, "beta\n!");
  await waitFor(async () => !(await windowLabels(app)).some((name) => name.startsWith("tab-preview-")), { what: "the preview closed" });
  const frame = await frameOf(app, label);
  assert.ok(frame.x + frame.width <= SCREEN.width && frame.y + frame.height <= SCREEN.height, `on screen: ${JSON.stringify(frame)}`);
  await app.switchToLabel("main");
  await waitForNames(app, ["a.txt"]);

  // Back onto main: the tab moves there with its text, and its emptied window closes.
  await app.switchToLabel(label);
  await type(app, "?");
  await expectText(app, "beta\n!?");
  const mainNow = await frameOf(app, "main");
  const detachedNow = await frameOf(app, label);
  const over = { x: mainNow.x + 150, y: mainNow.y + mainNow.height - 60 };
  assert.ok(over.x < detachedNow.x || over.y > detachedNow.y + detachedNow.height, "the drop point is outside the torn-off window");
  await dragTabToScreen(app, "b.txt", over);
  await waitFor(async () => JSON.stringify(await windowLabels(app).catch(() => ["main"])) === JSON.stringify(["main"]), { what: "the torn-off window closed" });
  await app.switchToLabel("main");
  await waitForNames(app, ["a.txt", "b.txt"]);
  await expectText(app, "beta\n!?");
  assert.equal((await strip(app)).find((tab) => tab.name === "b.txt").active, true);
});

test("a light-mode tab keeps light mode and its text in the new window", async () => {
  const folders = makeUserFolders();
  const small = writeFile(folders, "small.txt", "small\n");
  const large = writeFile(folders, "large.log", "light text\n");
  // A session holding a light-mode tab, stored by the program's own command
  // (light mode is offered only for files of 3 MiB, whose reads the test need not pay for).
  let app = await openDocuments({ folders, args: [small] });
  await sleep(800);
  const tab = {
    id: "light-1", path: large, title: "large.log", text: "light text\nedited", savedText: "light text\n", lineEnding: "\n", savedLineEnding: "\n",
    encoding: "utf-8", savedEncoding: "utf-8", lightweightMode: true, scrollTop: 0, scrollLeft: 0, selectionStart: 3, selectionEnd: 5, diskFingerprint: null,
  };
  const saved = await app.invoke("save_open_file_session", { paths: [large], activePath: large, tabs: [tab], tabOrder: ["light-1"], activeTabId: "light-1" });
  assert.equal(saved.ok, true, saved.reason);
  const pid = await app.pid();
  process.kill(pid, "SIGKILL");
  await app.stop();
  app = await openDocuments({ folders, tabs: ["large.log"] });
  await waitFor(() => app.exec("return document.querySelector('.editor-area').dataset.lightweightMode === 'true'"), { what: "light mode" });
  await click(app, "#new-file");
  await waitForNames(app, ["large.log", "Untitled"]);

  await tearOff(app, "large.log");
  await waitFor(() => app.exec("return document.querySelector('.editor-area').dataset.lightweightMode === 'true'"), { what: "light mode in the new window" });
  assert.match((await status(app)).count, / chars \/ Light mode$/);
  assert.equal((await strip(app))[0].dirty, true);
  await expectText(app, "light text\nedited");
  await app.switchToLabel("main");
  await waitForNames(app, ["Untitled"]);
});
