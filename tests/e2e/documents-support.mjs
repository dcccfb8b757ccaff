// Page helpers of the documents suites: the start, the strip, the status bar,
// typing, the browser's alert boxes, the stored session and the app's process.
import fs from "node:fs";
import path from "node:path";
import { makeUserFolders, sleep, startApp, waitFor, writeDialogScript, xdotool } from "./harness.mjs";

/// Starts the app on `folders` with `args` (paths to open) and `env`, and waits
/// until its page has started with the documents part bound and the strip shows
/// `tabs`: by default the names of the paths in `args`; with no paths, or with
/// `tabs: null`, it does not wait for tabs. The harness stops the app when the test ends.
export async function openDocuments({ folders = makeUserFolders(), args = [], env, tabs } = {}) {
  const app = await startApp({ folders, args, env });
  const bound = await waitFor(
    () => app.exec("return document.documentElement.dataset.pageStarted === 'true' && (document.documentElement.dataset.documentsBound ?? 'missing')"),
    { what: "the page start" },
  );
  if (bound !== "true") throw new Error(`the page started without the documents part (documentsBound: ${bound})`);
  const expected = tabs === undefined ? (args.length ? [...new Set(args)].map((file) => path.basename(file)) : null) : tabs;
  if (expected) await waitForNames(app, expected);
  return app;
}

export const KEY = { right: "\uE014", ctrl: "\uE009", shift: "\uE008", backspace: "\uE003", end: "\uE010", home: "\uE011", escape: "\uE00C", enter: "\uE007" };

export async function element(app, css) {
  const found = await app.session.findElement("css selector", css);
  if (!found || typeof found !== "object" || found.error) throw new Error(`no element ${css}`);
  return Object.values(found)[0];
}

/// A click of the real pointer at a point of the window's page.
export async function clickPoint(app, { x, y }) {
  await app.session.performActions([
    {
      type: "pointer",
      id: "mouse",
      parameters: { pointerType: "mouse" },
      actions: [
        { type: "pointerMove", origin: "viewport", x: Math.round(x), y: Math.round(y), duration: 0 },
        { type: "pointerDown", button: 0 },
        { type: "pointerUp", button: 0 },
      ],
    },
  ]);
  await app.session.releaseActions();
}

/// Where a 1-based row and a column of the editor's text lie in the page, for
/// a view scrolled to the top (or, with `scrolled`, for the view as it is).
export function rowColumnPoint(app, row, column, scrolled = false) {
  return app.exec(
    `const editor = document.getElementById('editor');
     const box = editor.getBoundingClientRect();
     const style = getComputedStyle(editor);
     const canvas = document.createElement('canvas').getContext('2d');
     canvas.font = style.fontWeight + ' ' + style.fontSize + ' ' + style.fontFamily;
     const width = canvas.measureText('0').width;
     return { x: Math.round(box.left + parseFloat(style.paddingLeft) + arguments[1] * width + 1),
              y: Math.round(box.top + parseFloat(style.paddingTop) + (arguments[0] - 0.5) * parseFloat(style.lineHeight) - (arguments[2] ? editor.scrollTop : 0)) };`,
    row,
    column,
    scrolled,
  );
}

/// A click of the real pointer at a 1-based row and a column of the editor's text.
export async function clickRowColumn(app, row, column) {
  await clickPoint(app, await rowColumnPoint(app, row, column));
}

export async function click(app, css) {
  await app.session.elementClick(await element(app, css));
}

/// Types into the editor's text area at its caret, once the editor shows the document.
export async function type(app, text) {
  await editorReady(app);
  await app.session.elementSendKeys(await element(app, "#editor"), text);
}

/// Presses keys where the focus is, each held ones (modifiers) down until
/// the end: press(app, KEY.escape), press(app, [KEY.shift], KEY.right, KEY.right).
export async function press(app, ...keys) {
  const held = Array.isArray(keys[0]) ? keys.shift() : [];
  const actions = [...held.map((value) => ({ type: "keyDown", value }))];
  for (const value of keys) actions.push({ type: "keyDown", value }, { type: "keyUp", value });
  for (const value of held.reverse()) actions.push({ type: "keyUp", value });
  await app.session.performActions([{ type: "key", id: "keyboard", actions }]);
  await app.session.releaseActions();
}

/// Presses a key with Ctrl held (Ctrl+Z, Ctrl+S, ...).
export async function ctrl(app, key) {
  await app.session.performActions([
    {
      type: "key",
      id: "keyboard",
      actions: [
        { type: "keyDown", value: KEY.ctrl },
        { type: "keyDown", value: key },
        { type: "keyUp", value: key },
        { type: "keyUp", value: KEY.ctrl },
      ],
    },
  ]);
  await app.session.releaseActions();
}

/// The strip as the user sees it: name, active mark, dirty dot and tooltip of each tab.
export function strip(app) {
  return app.exec(`return [...document.querySelectorAll('#tab-list [role="tab"]')].map((tab) => ({
    name: tab.querySelector('.tab-title').textContent,
    active: tab.dataset.active === 'true',
    dirty: tab.querySelector('.dirty-dot').dataset.visible === 'true',
    tooltip: tab.title,
    id: tab.dataset.tabId,
  }))`);
}

export const names = async (app) => (await strip(app)).map((tab) => tab.name);
export const activeName = async (app) => (await strip(app)).find((tab) => tab.active)?.name ?? null;

/// The text area's selection once it has caught up with the document: while
/// typing goes on in the caret-line editor it follows after a pause of 0.8 s.
export async function editorSelection(app) {
  await sleep(1200);
  return app.exec("const e = document.getElementById('editor'); return [e.selectionStart, e.selectionEnd]");
}

export function status(app) {
  return app.exec(`return {
    path: document.getElementById('file-path').textContent,
    count: document.getElementById('document-count').textContent,
    encoding: document.getElementById('document-encoding').textContent,
    lineEnding: document.getElementById('document-line-ending').textContent,
  }`);
}

/// Waits until the editor's render loader has gone and two more frames have
/// been drawn, so the entered record's view is in place.
export async function editorReady(app) {
  await waitFor(() => app.exec("return document.getElementById('editor-render-loader').dataset.visible !== 'true'"), { what: "the editor ready" });
  await app.execAsync("const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(() => done(true))));");
}

export function editorText(app) {
  return app.exec("return document.getElementById('editor').value");
}

/// Waits until the editor's text area holds the text (the editor core may
/// write typed text into it only when typing pauses); fails with the text seen.
export async function expectText(app, expected, what = "the editor text") {
  try {
    await waitFor(async () => (await editorText(app)) === expected, { timeoutMs: 5000, what });
  } catch (error) {
    throw new Error(`${error.message}: wanted ${JSON.stringify(expected)}, the editor holds ${JSON.stringify(await editorText(app))}`);
  }
}

export async function waitForNames(app, expected, what = `tabs ${expected.join(", ")}`) {
  return waitFor(async () => JSON.stringify(await names(app)) === JSON.stringify(expected), { what });
}

/// The text of the alert or confirmation box that shows, once it shows.
export async function alertText(app) {
  return waitFor(() => app.session.getAlertText().catch(() => null), { what: "an alert box" });
}

export async function noAlert(app, ms = 400) {
  await sleep(ms);
  return (await app.session.getAlertText().catch(() => null)) === null;
}

/// The tab's element by its name, for clicks and drags.
export async function tabElement(app, name) {
  const tabs = await strip(app);
  const tab = tabs.find((entry) => entry.name === name);
  if (!tab) throw new Error(`no tab ${name} in ${tabs.map((entry) => entry.name)}`);
  return element(app, `#tab-list [role="tab"][data-tab-id="${tab.id}"]`);
}

export async function clickTab(app, name) {
  await app.session.elementClick(await tabElement(app, name));
}

/// The centre of a tab in the page's coordinates.
async function tabCentre(app, name) {
  const tabs = await strip(app);
  const tab = tabs.find((entry) => entry.name === name);
  if (!tab) throw new Error(`no tab ${name} in ${tabs.map((entry) => entry.name)}`);
  return app.exec(
    `const box = document.querySelector('#tab-list [data-tab-id="' + arguments[0] + '"]').getBoundingClientRect();
     return { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2), left: box.left, right: box.right };`,
    tab.id,
  );
}

/// The screen position of the page's origin: the pointer is moved relative
/// to the window once and read back in screen coordinates.
export async function pageOrigin(app) {
  const [id] = await app.windowIds();
  await xdotool("mousemove", "--sync", "--window", id, "0", "0");
  const { stdout } = await xdotool("getmouselocation", "--shell");
  const values = Object.fromEntries(stdout.trim().split("\n").map((line) => line.split("=")));
  return { x: Number(values.X), y: Number(values.Y) };
}

/// Moves the real X pointer to a point of the page (the page fills the
/// window), in screen coordinates so that every event has the same origin.
export async function pointerTo(origin, x, y) {
  await xdotool("mousemove", "--sync", String(origin.x + x), String(origin.y + y));
}

/// A real right click on a tab.
export async function rightClickTab(app, name) {
  const { x, y } = await tabCentre(app, name);
  await pointerTo(await pageOrigin(app), x, y);
  await xdotool("click", "3");
}

/// Presses a tab with the real pointer, moves it to x (page coordinates) in steps and releases it.
export async function dragTab(app, name, toX) {
  const { x, y } = await tabCentre(app, name);
  const dx = toX - x;
  const origin = await pageOrigin(app);
  await pointerTo(origin, x, y);
  await xdotool("mousedown", "1");
  const steps = 8;
  for (let i = 1; i <= steps; i++) {
    await pointerTo(origin, Math.round(x + (dx * i) / steps), y);
    await sleep(30);
  }
  await xdotool("mouseup", "1");
  await sleep(100);
}

/// The centre, left and right edge of a tab.
export const tabBox = tabCentre;

/// The application's own state folder of these user folders.
export function stateFolder(folders) {
  return path.join(folders.data, "com.pavix.desktop");
}

export function readManifest(folders) {
  const file = path.join(stateFolder(folders), "editor-session", "manifest.json");
  return fs.existsSync(file) ? JSON.parse(fs.readFileSync(file, "utf8")) : null;
}

/// Takes the focus from the main window and gives it back, as switching to
/// another program and back does.
export async function refocus(app) {
  const [id] = await waitFor(() => app.windowIds().then((ids) => (ids.length ? ids : null)), { what: "the main window" });
  await xdotool("windowminimize", "--sync", id);
  await sleep(200);
  await xdotool("windowactivate", "--sync", id);
  await sleep(100);
}

/// Writes new contents with a modification time that surely differs.
export function changeOnDisk(file, contents, secondsAhead = 5) {
  fs.writeFileSync(file, contents);
  const when = new Date(Date.now() + secondsAhead * 1000);
  fs.utimesSync(file, when, when);
}

/// A file in the work folder with the given bytes or text.
export function writeFile(folders, name, contents) {
  const file = path.join(folders.work, name);
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, contents);
  return file;
}

/// Opens `file` in light mode through the open dialog and the large-file question.
export async function openLight(folders, file) {
  const dialogs = writeDialogScript(folders, { open: [[file]] });
  const app = await openDocuments({ folders, env: { PAVIX_DIALOG_SCRIPT: dialogs } });
  await openLightByDialog(app, 1);
  return app;
}

/// Opens the dialog script's next file in light mode from the toolbar,
/// until the tab strip holds `tabs` tabs and light mode is shown.
export async function openLightByDialog(app, tabs) {
  await click(app, "#open-file");
  await waitFor(() => app.exec("return !document.getElementById('large-file-modal').hidden"), { what: "the large-file question" });
  await click(app, "#large-file-light");
  await waitFor(async () => (await strip(app)).length === tabs, { timeoutMs: 60000, intervalMs: 250, what: "the file open" });
  await waitFor(() => app.exec("return document.querySelector('.editor-area').dataset.lightweightMode === 'true' && document.getElementById('editor-render-loader').dataset.visible !== 'true'"), {
    timeoutMs: 60000,
    what: "light mode shown",
  });
}
