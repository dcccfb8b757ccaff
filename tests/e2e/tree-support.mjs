// Page helpers of the folder tree suites: trees on disk, the rows as the
// user sees them, real right clicks and drags, and the name dialog.
import fs from "node:fs";
import path from "node:path";
import { makeUserFolders, waitFor, writeDialogScript, xdotool } from "./harness.mjs";
import { click, openDocuments, pageOrigin, pointerTo } from "./documents-support.mjs";

/// Makes files (string contents) and folders (null) under root.
export function makeTree(root, entries) {
  for (const [relative, contents] of Object.entries(entries)) {
    const target = path.join(root, relative);
    if (contents === null) fs.mkdirSync(target, { recursive: true });
    else {
      fs.mkdirSync(path.dirname(target), { recursive: true });
      fs.writeFileSync(target, contents);
    }
  }
  return root;
}

/// Starts the app with a workspace folder `name` in the user's work folder,
/// made from `entries` (as `makeTree` takes them, or a function that fills
/// the folder), and opens it with `#open-folder` through the scripted dialog.
/// `args` (paths to open, or a function of the workspace path giving them)
/// are opened at the start; `dialogs` adds answers, its `open` ones after the
/// workspace's; `beforeOpen(app)` runs once the page has started; `rows` are
/// waited for once the folder opens (by default its first listing).
/// Returns { app, folders, ws }.
export async function openWorkspace({ name = "ws", entries = {}, folders = makeUserFolders(), args = [], dialogs = {}, env = {}, beforeOpen, rows } = {}) {
  const ws = path.join(folders.work, name);
  fs.mkdirSync(ws, { recursive: true });
  if (typeof entries === "function") entries(ws);
  else makeTree(ws, entries);
  const script = writeDialogScript(folders, { ...dialogs, open: [ws, ...(dialogs.open ?? [])] });
  const app = await openDocuments({ folders, args: typeof args === "function" ? args(ws) : args, env: { PAVIX_DIALOG_SCRIPT: script, ...env } });
  if (beforeOpen) await beforeOpen(app);
  await click(app, "#open-folder");
  if (rows) await waitForRows(app, rows);
  else await waitFor(() => app.exec("const tree = document.getElementById('folder-tree'); return tree.children.length > 0 && tree.textContent !== 'Loading...'"), { what: "the workspace listed" });
  return { app, folders, ws };
}

/// Every row and message of the tree that is built (those in view), in order.
export function treeRows(app) {
  return app.exec(`return [...document.getElementById('folder-tree').children].map((row) => row.classList.contains('folder-tree-message')
    ? { message: row.textContent, padding: row.style.paddingLeft }
    : row.classList.contains('folder-search-group-header')
    ? { group: row.dataset.searchGroup, tag: row.tagName.toLowerCase(), expanded: row.dataset.expanded, label: row.querySelector('.folder-search-group-label').textContent, count: row.querySelector('.folder-search-group-count').textContent }
    : {
        name: row.querySelector('.folder-tree-label').textContent,
        path: row.dataset.path,
        directory: row.dataset.directory === 'true',
        expanded: row.dataset.expanded === 'true',
        active: row.dataset.active === 'true',
        marker: row.querySelector('.folder-tree-marker').textContent,
        kind: row.querySelector('.folder-tree-entry-icon').dataset.kind,
        padding: row.style.paddingLeft,
        tag: row.tagName.toLowerCase(),
        title: row.title,
      })`);
}

export async function rowNames(app) {
  return (await treeRows(app)).map((row) => row.name ?? row.message ?? `[${row.group} ${row.count}]`);
}

export async function waitForRows(app, expected, what = `rows ${expected.join(", ")}`) {
  try {
    return await waitFor(async () => JSON.stringify(await rowNames(app)) === JSON.stringify(expected), { what });
  } catch (error) {
    throw new Error(`${error.message}; rows: ${JSON.stringify(await rowNames(app))}`);
  }
}

/// The centre of the tree row for a path, or of the tree's blank space below its rows.
async function rowCentre(app, rowPath) {
  return app.exec(
    `const wanted = arguments[0];
     const tree = document.getElementById('folder-tree');
     if (wanted === null) { const box = tree.getBoundingClientRect(); return { x: Math.round(box.left + box.width / 2), y: Math.round(box.bottom - 10) }; }
     const row = [...tree.querySelectorAll('.folder-tree-row')].find((r) => r.dataset.path === wanted);
     if (!row) return null;
     const box = row.getBoundingClientRect();
     return { x: Math.round(box.left + Math.min(40, box.width / 2)), y: Math.round(box.top + box.height / 2) };`,
    rowPath,
  );
}

export async function clickRow(app, rowPath) {
  const found = await app.session.findElement("css selector", `#folder-tree .folder-tree-row[data-path="${rowPath.replaceAll('"', '\\"')}"]`);
  await app.session.elementClick(Object.values(found)[0]);
}

/// A real right click on a row (or on blank tree space for null).
export async function rightClickRow(app, rowPath) {
  const point = await rowCentre(app, rowPath);
  if (!point) throw new Error(`no row ${rowPath}`);
  await pointerTo(await pageOrigin(app), point.x, point.y);
  await xdotool("click", "3");
  await waitFor(() => app.exec("return !document.getElementById('folder-context-menu').hidden"), { what: "the folder context menu" });
}

export function contextMenu(app) {
  return app.exec(`const menu = document.getElementById('folder-context-menu');
    const box = menu.getBoundingClientRect();
    return { items: [...menu.children].map((item) => item.classList.contains('context-menu-divider') ? '|' : item.dataset.action + ':' + item.textContent),
      left: box.left, top: box.top, right: box.right, bottom: box.bottom, width: innerWidth, height: innerHeight, hidden: menu.hidden };`);
}

export async function chooseAction(app, action) {
  const found = await app.session.findElement("css selector", `#folder-context-menu [data-action="${action}"]`);
  await app.session.elementClick(Object.values(found)[0]);
}

export const pathEntryShown = (app) => app.exec("return !document.getElementById('path-entry-modal').hidden");

export function pathEntry(app) {
  return app.exec(`return { title: document.getElementById('path-entry-title').textContent,
    label: document.getElementById('path-entry-label').textContent,
    value: document.getElementById('path-entry-input').value,
    confirm: document.getElementById('path-entry-confirm').textContent,
    focused: document.activeElement && document.activeElement.id,
    selected: document.activeElement && document.activeElement.id === 'path-entry-input' && document.activeElement.selectionStart === 0 && document.activeElement.selectionEnd === document.activeElement.value.length };`);
}

/// The name dialog once it shows with its field focused and all its text selected.
export async function shownPathEntry(app) {
  await waitFor(async () => (await pathEntry(app)).selected, { what: "the name dialog with its text selected" });
  const { selected, ...shown } = await pathEntry(app);
  return shown;
}

/// Replaces the name dialog's text by typing (select all first).
export async function typeName(app, name) {
  await waitFor(() => pathEntryShown(app), { what: "the name dialog" });
  try {
    await waitFor(async () => (await pathEntry(app)).focused === "path-entry-input", { what: "the name field focused" });
  } catch (error) {
    const active = await app.exec("const a = document.activeElement; return a ? a.tagName + '#' + a.id + '.' + a.className : null");
    throw new Error(`${error.message}; the focus is on ${active}`);
  }
  const found = await app.session.findElement("css selector", "#path-entry-input");
  const input = Object.values(found)[0];
  await app.session.elementClear(input);
  if (name !== "") await app.session.elementSendKeys(input, name);
}

export function dialogLog(file) {
  return fs.existsSync(file) ? fs.readFileSync(file, "utf8").trim().split("\n").filter(Boolean).map((line) => JSON.parse(line)) : [];
}
