// The workspace folder in the sidebar, in the real application: loaded a
// level at a time and cached, ignored folders, refresh, closing, the
// resizer and what a restart brings back.
import test from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { makeUserFolders, sleep, waitFor, writeDialogScript, xdotool } from "./harness.mjs";
import { click, pageOrigin, pointerTo, openDocuments } from "./documents-support.mjs";
import { clickRow, makeTree, rowNames, treeRows, waitForRows } from "./tree-support.mjs";
import { stateFolder } from "./documents-support.mjs";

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
  const folders = makeUserFolders();
  const ws = makeTree(path.join(folders.work, "ws"), {
    "src/deep/inner.py": "x\n",
    "src/main.ts": "let a;\n",
    "only-ignored/node_modules/pkg/index.js": "",
    "only-ignored/.git/HEAD": "",
    [TRICKY]: "hi\n",
    "notes.md": "# n\n",
    "Makefile": "all:\n",
  });
  const dialogs = writeDialogScript(folders, { open: [ws] });
  let app = await openDocuments({ tabs: null, folders, env: { PAVIX_DIALOG_SCRIPT: dialogs } });
  try {
    assert.deepEqual(await sidebar(app), { shell: "false", visible: "false", shown: false, width: 0, root: "" });
    // Every message the tree shows on the way is recorded.
    await app.exec(`window.__treeMessages = [];
      new MutationObserver(() => { for (const m of document.querySelectorAll('#folder-tree .folder-tree-message')) window.__treeMessages.push(m.textContent); })
        .observe(document.getElementById('folder-tree'), { childList: true });`);
    await click(app, "#open-folder");
    await waitForRows(app, ["only-ignored", "src", TRICKY, "Makefile", "notes.md"]);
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
  const folders = makeUserFolders();
  const ws = makeTree(path.join(folders.work, "gone"), { "a.txt": "" });
  let app = await openDocuments({ tabs: null, folders, env: { PAVIX_DIALOG_SCRIPT: writeDialogScript(folders, { open: [ws] }) } });
  try {
    await click(app, "#open-folder");
    await waitForRows(app, ["a.txt"]);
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
