// The workspace folder in the sidebar, in the real application: loaded a
// level at a time and cached, ignored folders, refresh, closing, the
// resizer, what a restart brings back, a torn-off window's workspace, and a
// folder too long to build whole.
import test from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { makeUserFolders, sleep, waitFor, xdotool } from "./harness.mjs";
import { click, pageOrigin, pointerTo, openDocuments, stateFolder, waitForNames } from "./documents-support.mjs";
import { clickRow, makeTree, openWorkspace, rowNames, treeRows, waitForRows } from "./tree-support.mjs";

const TRICKY = "<img src=x onerror=alert(1)>.txt";

function sidebar(app) {
  return app.exec(`const shell = document.querySelector('.workspace-shell');
    const side = document.getElementById('folder-sidebar');
    return { shell: shell.dataset.sidebarVisible, visible: side.dataset.visible, shown: side.getBoundingClientRect().width > 0,
      width: Math.round(side.getBoundingClientRect().width), root: document.getElementById('folder-root-name').textContent };`);
}

function ignoredButton(app) {
  return app.exec(`const b = document.getElementById('toggle-ignored-folders');
    return { active: b.dataset.active, key: b.dataset.tooltipKey, label: b.getAttribute('aria-label'), icon: b.querySelector('svg').getAttribute('class'), stored: localStorage.getItem('editor.showIgnoredFolders') };`);
}

async function dragResizer(app, dx) {
  const start = await app.exec("const box = document.getElementById('sidebar-resizer').getBoundingClientRect(); return { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + 200) };");
  const origin = await pageOrigin(app);
  await pointerTo(origin, start.x, start.y);
  await xdotool("mousedown", "1");
  for (let i = 1; i <= 6; i++) {
    await pointerTo(origin, start.x + Math.round((dx * i) / 6), start.y);
    await sleep(30);
  }
  await xdotool("mouseup", "1");
  await sleep(150);
}

function storedState(folders) {
  return JSON.parse(fs.readFileSync(path.join(stateFolder(folders), "editor-state.json"), "utf8"));
}

test("the workspace tree loads a level at a time, keeps its listings until a refresh and comes back after a restart", async (t) => {
  const top = ["only-ignored", "src", TRICKY, "Makefile", "notes.md"];
  const opened = await openWorkspace({
    entries: {
      "src/deep/inner.py": "x\n",
      "src/main.ts": "let a;\n",
      "only-ignored/node_modules/pkg/index.js": "",
      "only-ignored/.git/HEAD": "",
      [TRICKY]: "hi\n",
      "notes.md": "# n\n",
      "Makefile": "all:\n",
    },
    beforeOpen: async (app) => {
      assert.deepEqual(await sidebar(app), { shell: "false", visible: "false", shown: false, width: 0, root: "" });
      // Every message the tree shows on the way is recorded.
      await app.exec(`window.__treeMessages = [];
        new MutationObserver(() => { for (const m of document.querySelectorAll('#folder-tree .folder-tree-message')) window.__treeMessages.push(m.textContent); })
          .observe(document.getElementById('folder-tree'), { childList: true });`);
    },
    rows: top,
  });
  const { folders, ws } = opened;
  let app = opened.app;
  try {
    assert.ok((await app.exec("return window.__treeMessages")).includes("Loading..."), "the root shows Loading... first");
    assert.equal((await sidebar(app)).root, "ws");
    const rows = await treeRows(app);
    assert.deepEqual(rows[1], { name: "src", path: `${ws}/src`, directory: true, expanded: false, active: false, marker: ">", kind: "folder", padding: "8px", tag: "button", title: "" });
    assert.deepEqual(rows.slice(2).map((row) => [row.name, row.kind, row.marker]), [
      [TRICKY, "text", ""],
      ["Makefile", "file", ""],
      ["notes.md", "text", ""],
    ]);

    await clickRow(app, `${ws}/only-ignored`);
    await waitForRows(app, ["only-ignored", "No files", "src", TRICKY, "Makefile", "notes.md"]);
    assert.deepEqual((await treeRows(app))[1], { message: "No files", padding: "28px" });
    assert.deepEqual(await ignoredButton(app), { active: "false", key: "showIgnoredFolders", label: "Show ignored folders", icon: "lucide lucide-eye-off", stored: null });
    await click(app, "#toggle-ignored-folders");
    await waitForRows(app, ["only-ignored", ".git", "node_modules", "src", TRICKY, "Makefile", "notes.md"]);
    assert.deepEqual(await ignoredButton(app), { active: "true", key: "hideIgnoredFolders", label: "Hide ignored folders", icon: "lucide lucide-eye", stored: "true" });
    await click(app, "#toggle-ignored-folders");
    await waitForRows(app, ["only-ignored", "No files", "src", TRICKY, "Makefile", "notes.md"]);
    assert.equal((await ignoredButton(app)).stored, "false");
    await clickRow(app, `${ws}/only-ignored`);

    await clickRow(app, `${ws}/src`);
    await waitForRows(app, ["only-ignored", "src", "deep", "main.ts", TRICKY, "Makefile", "notes.md"]);
    await clickRow(app, `${ws}/src/deep`);
    await waitForRows(app, ["only-ignored", "src", "deep", "inner.py", "main.ts", TRICKY, "Makefile", "notes.md"]);
    const deep = await treeRows(app);
    assert.deepEqual([deep[2].padding, deep[2].marker, deep[2].kind, deep[3].padding, deep[3].kind], ["24px", "v", "folder-open", "40px", "code"]);

    // A file made on disk is not seen until the tree is refreshed.
    fs.writeFileSync(path.join(ws, "src", "added.txt"), "");
    await clickRow(app, `${ws}/src`);
    await waitForRows(app, ["only-ignored", "src", TRICKY, "Makefile", "notes.md"]);
    await clickRow(app, `${ws}/src`);
    await waitForRows(app, ["only-ignored", "src", "deep", "inner.py", "main.ts", TRICKY, "Makefile", "notes.md"], "the cached listing, deep still expanded");
    await click(app, "#refresh-folder-tree");
    await waitForRows(app, ["only-ignored", "src", "deep", "inner.py", "added.txt", "main.ts", TRICKY, "Makefile", "notes.md"]);
    assert.deepEqual(
      await app.exec("const b = document.getElementById('refresh-folder-tree'); return [b.disabled, b.dataset.loading, b.getAttribute('aria-busy')]"),
      [false, "false", "false"],
    );

    // A file row opens its file and is marked while its tab is active.
    await clickRow(app, `${ws}/notes.md`);
    await waitFor(async () => (await treeRows(app)).find((row) => row.name === "notes.md")?.active === true, { what: "the active row" });

    await dragResizer(app, -400);
    assert.equal((await sidebar(app)).width, 180);
    await dragResizer(app, 600);
    assert.equal((await sidebar(app)).width, 520);
    await dragResizer(app, -120);
    const width = (await sidebar(app)).width;
    assert.ok(width > 380 && width < 420, `width ${width}`);
    await waitFor(() => storedState(folders).sidebarWidth === width, { what: "the stored width" });
    assert.equal(storedState(folders).workspacePath, ws);
  } finally {
    await app.stop();
  }

  app = await openDocuments({ tabs: null, folders });
  try {
    await waitForRows(app, ["only-ignored", "src", TRICKY, "Makefile", "notes.md"], "the restored workspace");
    const shown = await sidebar(app);
    assert.equal(shown.root, "ws");
    assert.equal(shown.width, storedState(folders).sidebarWidth);
    await click(app, "#close-folder");
    await waitFor(async () => (await sidebar(app)).shown === false, { what: "the sidebar hidden" });
    assert.deepEqual(await rowNames(app), []);
    await waitFor(() => storedState(folders).workspacePath === null, { what: "no workspace stored" });
  } finally {
    await app.stop();
  }
});

test("a stored workspace that is gone shows as an empty folder once, and the next start opens none", async (t) => {
  const opened = await openWorkspace({ name: "gone", entries: { "a.txt": "" }, rows: ["a.txt"] });
  const { folders, ws } = opened;
  let app = opened.app;
  try {
    await waitFor(() => storedState(folders).workspacePath === ws, { what: "the stored workspace" });
  } finally {
    await app.stop();
  }
  fs.rmSync(ws, { recursive: true });
  app = await openDocuments({ tabs: null, folders });
  try {
    await waitForRows(app, ["No files"]);
    assert.equal((await sidebar(app)).root, "gone");
    await waitFor(() => storedState(folders).workspacePath === null, { what: "no workspace stored for a folder that is gone" });
  } finally {
    await app.stop();
  }
  app = await openDocuments({ tabs: null, folders });
  try {
    await sleep(800);
    assert.equal((await sidebar(app)).visible, "false");
  } finally {
    await app.stop();
  }
});

test("a torn-off window restores no workspace, and opening or closing a folder there stores the state", async (t) => {
  const folders = makeUserFolders();
  const other = makeTree(path.join(folders.work, "other"), { "b.txt": "" });
  const { app, ws } = await openWorkspace({ folders, entries: { "a.txt": "" }, dialogs: { open: [other] }, rows: ["a.txt"] });
  try {
    await waitFor(() => storedState(folders).workspacePath === ws, { what: "the main window's workspace stored" });
    assert.deepEqual(await app.invoke("webview|create_webview_window", { label: "detached-1", url: "index.html?detachedTab=t1", width: 900, height: 700 }), { ok: true, value: null });
    await app.switchToLabel("detached-1");
    await waitFor(() => app.exec("return document.documentElement.dataset.pageStarted === 'true'"), { what: "the torn-off window's page" });
    await sleep(800);
    assert.deepEqual(await sidebar(app), { shell: "false", visible: "false", shown: false, width: 0, root: "" });
    assert.equal(storedState(folders).workspacePath, ws, "its start stores nothing");

    await click(app, "#open-folder");
    await waitForRows(app, ["b.txt"]);
    await waitFor(() => storedState(folders).workspacePath === other, { what: "the torn-off window's folder stored" });
    await click(app, "#close-folder");
    await waitFor(() => storedState(folders).workspacePath === null, { what: "no workspace stored after closing it there" });
  } finally {
    await app.stop();
  }
});

test("a folder of 10,000 entries builds only the rows in view, and scrolls, opens and reveals as a short one does", async (t) => {
  const count = 10000;
  const name = (i) => `f${String(i).padStart(5, "0")}.txt`;
  const { app, ws } = await openWorkspace({
    entries: (root) => {
      fs.mkdirSync(path.join(root, "a-many"));
      for (let i = 0; i < count; i++) fs.closeSync(fs.openSync(path.join(root, "a-many", name(i)), "w"));
      makeTree(root, { "b-target/needle-dir/x.txt": "" });
    },
    rows: ["a-many", "b-target"],
  });
  const tree = "document.getElementById('folder-tree')";
  try {
    await clickRow(app, `${ws}/a-many`);
    await waitFor(() => app.exec(`return ${tree}.dataset.rowCount === '${count + 2}' && ${tree}.children.length > 2`), { what: "the folder listed" });
    const built = await app.exec(`return ${tree}.children.length`);
    assert.ok(built < 200, `${built} rows built`);
    assert.deepEqual((await treeRows(app)).slice(0, 3).map((row) => [row.name, row.padding]), [["a-many", "8px"], [name(0), "24px"], [name(1), "24px"]]);

    // Scrolled to the end: the last rows are built in view, one row height apart.
    await app.exec(`${tree}.scrollTop = ${tree}.scrollHeight`);
    await waitFor(async () => (await rowNames(app)).at(-1) === "b-target", { what: "the last rows" });
    assert.deepEqual((await rowNames(app)).slice(-3), [name(count - 2), name(count - 1), "b-target"]);
    const placed = await app.exec(`const box = ${tree}.getBoundingClientRect();
      const rows = [...${tree}.children].slice(-2).map((row) => row.getBoundingClientRect());
      return { inView: rows.every((row) => row.top >= box.top && row.bottom <= box.bottom), step: rows[1].top - rows[0].top, height: rows[1].height };`);
    assert.deepEqual(placed, { inView: true, step: 24, height: 24 });
    await clickRow(app, `${ws}/a-many/${name(count - 1)}`);
    await waitForNames(app, [name(count - 1)]);
    await waitFor(async () => (await treeRows(app)).find((row) => row.name === name(count - 1))?.active === true, { what: "the opened row marked" });

    // A folder result far below the view is scrolled to and focused.
    await app.exec(`${tree}.scrollTop = 0`);
    await app.exec("const f = document.getElementById('folder-search-input'); f.value = 'needle-dir'; f.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter' }));");
    await waitForRows(app, ["[files 0]", "[folders 1]"]);
    await click(app, '[data-search-group="folders"]');
    await waitForRows(app, ["[files 0]", "[folders 1]", "needle-dir"]);
    await clickRow(app, `${ws}/b-target/needle-dir`);
    await waitFor(() => app.exec("return document.activeElement && document.activeElement.dataset.path"), { what: "the revealed row focused" }).then((focused) =>
      assert.equal(focused, `${ws}/b-target/needle-dir`),
    );
    const revealed = await app.exec(`const box = ${tree}.getBoundingClientRect(); const row = document.activeElement.getBoundingClientRect();
      return row.top >= box.top && row.bottom <= box.bottom && ${tree}.scrollTop > 0;`);
    assert.equal(revealed, true, "the revealed row is in view");
    // A short scroll keeps the focused row, which is still in view, focused.
    await app.exec(`${tree}.scrollTop -= 48`);
    await sleep(200);
    assert.equal(await app.exec("return document.activeElement && document.activeElement.dataset.path"), `${ws}/b-target/needle-dir`);
    assert.deepEqual((await rowNames(app)).slice(-3), ["b-target", "needle-dir", "x.txt"]);
  } finally {
    await app.stop();
  }
});
