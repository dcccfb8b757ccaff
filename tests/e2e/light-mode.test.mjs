// Light mode on large files: the text area holds a window of the rows, and
// everything the user does works on the whole document.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { changeOnDisk, click, ctrl, editorSelection, editorText, KEY, openDocuments, openLight, press, readManifest, stateFolder, status, strip, type, writeFile } from "./documents-support.mjs";
import { makeUserFolders, sleep, waitFor, writeDialogScript } from "./harness.mjs";
import crypto from "node:crypto";

/// Numbered rows, so a row out of place shows: "row 000001 ....\n".
function numberedRows(count) {
  let text = "";
  for (let i = 1; i <= count; i++) text += `row ${String(i).padStart(7, "0")} ${"abcdefghij".repeat(4)}\n`;
  return text;
}

/// Whether the active tab shows its unsaved mark ("true" or "false").
const dirtyMark = (app) => app.exec("return document.querySelector('#tab-list [role=\"tab\"][data-active=\"true\"] .dirty-dot').dataset.visible");

const nativeLength = (app) =>
  app.exec("const area = document.getElementById('editor'); return Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').get.call(area).length");

test("a large file in light mode: the text area holds a window; typing at the start and the end saves byte for byte", async () => {
  const folders = makeUserFolders();
  const rows = 80_000;
  const original = numberedRows(rows);
  const file = writeFile(folders, "big.log", original);
  const app = await openLight(folders, file);
  const length = await app.exec("return document.getElementById('editor').value.length");
  assert.equal(length, original.length, "the text area's value is the whole document");
  assert.ok((await nativeLength(app)) < original.length / 10, "the text area itself holds only a window");
  // Opened, it holds a few screens of rows (laid out and painted at once); a move brings a full window.
  const nativeRows = () => app.exec("const area = document.getElementById('editor'); return Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').get.call(area).split('\\n').length");
  const screens = await app.exec("const e = document.getElementById('editor'); return Math.ceil(e.clientHeight / parseFloat(getComputedStyle(e).lineHeight))");
  const first = await nativeRows();
  assert.ok(first >= screens && first < 1_200, `the first window holds ${first} rows, ${screens} in view`);
  assert.match((await status(app)).count, /^80001 rows \//);

  await app.exec("document.getElementById('editor').focus(); return true");
  await ctrl(app, KEY.home);
  // Keys where the caret is: sending keys to the element would first move the caret to its end.
  await press(app, ..."TOP ");
  await ctrl(app, KEY.end);
  await waitFor(async () => (await editorSelection(app))[0] === original.length + 4, { what: "the caret at the document's end" });
  assert.equal(await nativeRows(), 1_200, "a full window at the end");
  await press(app, ..."END");
  await waitFor(async () => (await editorText(app)).endsWith("\nEND"), { what: "the typed end" });
  await ctrl(app, "s");
  const expected = "TOP " + original + "END";
  await waitFor(() => fs.readFileSync(file, "utf8") === expected, { timeoutMs: 20000, what: "the saved file" });
});

const selection = (app) => app.exec("const e = document.getElementById('editor'); return [e.selectionStart, e.selectionEnd]");
const textOf = (app) => app.exec("return document.getElementById('editor').value");

test("a selection from row 10 to the last row reaches past the window: cut takes it whole, one undo brings it back, a paste over all replaces it", async () => {
  const folders = makeUserFolders();
  const original = numberedRows(60_000);
  const app = await openLight(folders, writeFile(folders, "cut.log", original));
  await app.exec("document.getElementById('editor').focus(); return true");
  await ctrl(app, KEY.home);
  await press(app, ...Array(9).fill("\uE015"));
  const rowTen = original.indexOf("row 0000010");
  await waitFor(async () => (await selection(app))[0] === rowTen, { what: "the caret on row 10" });
  await press(app, [KEY.ctrl, KEY.shift], KEY.end);
  await waitFor(async () => JSON.stringify(await selection(app)) === JSON.stringify([rowTen, original.length]), { what: "row 10 to the end selected" });
  await ctrl(app, "x");
  await waitFor(async () => (await textOf(app)) === original.slice(0, rowTen), { timeoutMs: 20000, what: "the cut's result" });
  await ctrl(app, "z");
  await waitFor(async () => (await textOf(app)) === original, { timeoutMs: 20000, what: "the undo" });

  // Copy row 10, select all and paste: the paste replaces the whole document.
  await ctrl(app, KEY.home);
  await press(app, ...Array(9).fill("\uE015"));
  await waitFor(async () => (await selection(app))[0] === rowTen, { what: "the caret on row 10 again" });
  await press(app, [KEY.shift], KEY.end);
  await ctrl(app, "c");
  await ctrl(app, "a");
  await waitFor(async () => JSON.stringify(await selection(app)) === JSON.stringify([0, original.length]), { what: "all selected" });
  await ctrl(app, "v");
  await waitFor(async () => (await textOf(app)) === original.slice(rowTen, original.indexOf("\n", rowTen)), { timeoutMs: 20000, what: "the document replaced by the paste" }).catch(async (error) => {
    const now = await textOf(app);
    throw new Error(`${error.message}: the document is ${now.length} characters, starting ${JSON.stringify(now.slice(0, 40))}`);
  });
});

test("scrolling and Page Down move the window without losing the caret's place; a killed session brings the light-mode tab back", async () => {
  const folders = makeUserFolders();
  const original = numberedRows(60_000);
  const file = writeFile(folders, "scroll.log", original);
  let app = await openLight(folders, file);
  const rowTop = (row) => app.exec(`const e = document.getElementById('editor'); return parseFloat(getComputedStyle(e).lineHeight) * ${row - 1}`);
  // Scroll to row 30,000: the rows there are in the text area, at their place.
  await app.exec(`document.getElementById('editor').scrollTop = ${await rowTop(30_000)}; return true`);
  await waitFor(
    () =>
      app.exec(`const e = document.getElementById('editor');
        const shown = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').get.call(e);
        return shown.includes('row 0030000') && !shown.includes('row 0000001 ');`),
    { what: "the window moved to the view" },
  );
  // A click puts the caret in the row under the pointer; Page Down moves it on by about a page.
  const box = await app.exec("const r = document.getElementById('editor').getBoundingClientRect(); return { x: r.left + 120, y: r.top + 18 + 5 * parseFloat(getComputedStyle(document.getElementById('editor')).lineHeight) + 4 }");
  await app.session.performActions([
    { type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: [{ type: "pointerMove", origin: "viewport", x: Math.round(box.x), y: Math.round(box.y) }, { type: "pointerDown", button: 0 }, { type: "pointerUp", button: 0 }] },
  ]);
  await app.session.releaseActions();
  const clicked = (await selection(app))[0];
  const clickedRow = original.slice(0, clicked).split("\n").length;
  assert.ok(Math.abs(clickedRow - 30_005) <= 1, `the click lands near row 30,005, not row ${clickedRow}`);
  for (let i = 0; i < 20; i++) await press(app, "\uE00F");
  await waitFor(async () => original.slice(0, (await selection(app))[0]).split("\n").length > clickedRow + 400, { what: "Page Down past the old window's edge" });
  const caret = (await selection(app))[0];
  await press(app, ..."mark");
  const edited = original.slice(0, caret) + "mark" + original.slice(caret);
  await waitFor(async () => (await textOf(app)) === edited, { what: "the typed mark" });

  await sleep(1500);
  process.kill(await app.pid(), "SIGKILL");
  await app.stop();
  app = await openDocuments({ folders, tabs: ["scroll.log"] });
  await waitFor(() => app.exec("return document.querySelector('.editor-area').dataset.lightweightMode === 'true'"), { what: "light mode back" });
  await waitFor(async () => (await textOf(app)) === edited, { timeoutMs: 20000, what: "the unsaved text back" });
  // The caret is put back once the restored tab's view is in place, a frame or two after its text.
  await waitFor(async () => JSON.stringify(await selection(app)) === JSON.stringify([caret + 4, caret + 4]), { what: "the caret back where it was" }).catch(async (error) => {
    throw new Error(`${error.message}: the selection is ${JSON.stringify(await selection(app))}, wanted ${caret + 4}`);
  });
});

test("a key typed at a caret the view was scrolled away from types at the caret, brings the view to it, and one undo takes it back", async () => {
  const folders = makeUserFolders();
  const original = numberedRows(60_000);
  const file = writeFile(folders, "away.log", original);
  const app = await openLight(folders, file);
  const shown = () => app.exec("return Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').get.call(document.getElementById('editor'))");
  await app.exec("document.getElementById('editor').focus(); return true");
  await ctrl(app, KEY.home);
  for (let i = 0; i < 4; i++) await press(app, "\uE015");
  const caret = original.indexOf("row 0000005");
  await waitFor(async () => (await selection(app))[0] === caret, { what: "the caret at row 5" });
  // The view goes to the end; the window follows it, away from the caret.
  await app.exec("const e = document.getElementById('editor'); e.scrollTop = e.scrollHeight; return true");
  await waitFor(async () => (await shown()).includes("row 0060000") && !(await shown()).includes("row 0000005 "), { what: "the window at the end" });
  await press(app, "Q");
  const edited = original.slice(0, caret) + "Q" + original.slice(caret);
  await waitFor(async () => (await textOf(app)) === edited, { what: "the key typed at the caret" });
  assert.deepEqual(await selection(app), [caret + 1, caret + 1]);
  assert.ok((await shown()).includes("Qrow 0000005 "), "the window holds the caret's row again");
  const top = await app.exec("const e = document.getElementById('editor'); return e.scrollTop / parseFloat(getComputedStyle(e).lineHeight)");
  assert.ok(top < 5, `the view shows the caret's row again (its top at row ${top.toFixed(1)})`);
  await ctrl(app, "z");
  await waitFor(async () => (await textOf(app)) === original, { what: "the key undone" });
});

test("a drag held while the view scrolls far down selects every row between, across the window's edge", async () => {
  const folders = makeUserFolders();
  const original = numberedRows(65_000);
  const app = await openLight(folders, writeFile(folders, "drag.log", original));
  const geometry = await app.exec(`const e = document.getElementById('editor'); const r = e.getBoundingClientRect();
    return { x: r.left + 60, top: r.top + parseFloat(getComputedStyle(e).paddingTop), pitch: parseFloat(getComputedStyle(e).lineHeight) }`);
  const atRow = (row) => Math.round(geometry.top + (row - 1) * geometry.pitch + geometry.pitch / 2);
  const pointer = (actions) => app.session.performActions([{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions }]);
  await pointer([{ type: "pointerMove", origin: "viewport", x: Math.round(geometry.x), y: atRow(3) }, { type: "pointerDown", button: 0 }]);
  // While the button is held the view goes to row 12,000 (the wheel or the bar would), and the pointer moves there.
  await app.exec(`document.getElementById('editor').scrollTop = ${11_999 * geometry.pitch}; return true`);
  await pointer([{ type: "pointerMove", origin: "viewport", x: Math.round(geometry.x), y: atRow(4), duration: 50 }, { type: "pointerUp", button: 0 }]);
  await app.session.releaseActions();
  const [start, end] = await selection(app);
  const rowOf = (offset) => original.slice(0, offset).split("\n").length;
  assert.equal(rowOf(start), 3, "the drag starts on row 3");
  assert.ok(Math.abs(rowOf(end) - 12_003) <= 1, `the drag ends near row 12,003, not ${rowOf(end)}`);
  await ctrl(app, "x");
  await waitFor(async () => (await textOf(app)) === original.slice(0, start) + original.slice(end), { timeoutMs: 20000, what: "the dragged rows cut" });
});

test("a 50 MiB file: edits at the start, the middle and the end are saved byte for byte", async () => {
  const folders = makeUserFolders();
  const rows = 1_000_000;
  const original = numberedRows(rows);
  assert.ok(original.length >= 50 * 1024 * 1024);
  const file = writeFile(folders, "huge.log", original);
  const app = await openLight(folders, file);
  await app.exec("document.getElementById('editor').focus(); return true");
  await ctrl(app, KEY.home);
  await press(app, ..."A");
  // The middle: scrolled to by the bar's document range, then clicked.
  const pitch = await app.exec("return parseFloat(getComputedStyle(document.getElementById('editor')).lineHeight)");
  await app.exec(`document.getElementById('editor').scrollTop = ${(rows / 2 - 1) * pitch}; return true`);
  await waitFor(() => app.exec(`return Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').get.call(document.getElementById('editor')).includes('row 0500000')`), { what: "the middle rows shown" });
  const box = await app.exec("const e = document.getElementById('editor'); const r = e.getBoundingClientRect(); return { x: r.left + 30, y: r.top + parseFloat(getComputedStyle(e).paddingTop) + parseFloat(getComputedStyle(e).lineHeight) / 2 }");
  await app.session.performActions([
    { type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: [{ type: "pointerMove", origin: "viewport", x: Math.round(box.x), y: Math.round(box.y) }, { type: "pointerDown", button: 0 }, { type: "pointerUp", button: 0 }] },
  ]);
  await app.session.releaseActions();
  const middle = (await selection(app))[0];
  assert.equal(original.slice(0, middle - 1).split("\n").length, rows / 2, "the click lands on the middle row");
  await press(app, ..."M");
  await ctrl(app, KEY.end);
  await press(app, ..."Z");
  const expected = "A" + original.slice(0, middle - 1) + "M" + original.slice(middle - 1) + "Z";
  await waitFor(async () => (await app.exec("return document.getElementById('editor').value.length")) === expected.length, { what: "the three edits" });
  await ctrl(app, "s");
  await waitFor(() => fs.statSync(file).size === expected.length && fs.readFileSync(file, "utf8") === expected, { timeoutMs: 30000, intervalMs: 250, what: "the saved file" });
});

test("line wrapping in light mode: long rows wrap in the window, and Ctrl+End, typing and scrolling work on the whole document", async () => {
  const folders = makeUserFolders();
  const original = numberedRows(70_000).replace("row 0000002 ", `row 0000002 ${"wrapping words ".repeat(40)}`);
  const file = writeFile(folders, "wrap.log", original);
  const app = await openLight(folders, file);
  await app.exec(`const select = document.getElementById("line-wrap-select");
    select.value = "wrap";
    select.dispatchEvent(new Event("change"));
    return true`);
  await waitFor(() => app.exec("return document.querySelector('.editor-area').dataset.lineWrap === 'true'"), { what: "wrapping on" });
  await app.exec("document.getElementById('editor').focus(); return true");
  await ctrl(app, KEY.end);
  await press(app, ..."tail");
  await waitFor(async () => (await textOf(app)) === original + "tail", { what: "the typed tail" });
  const pitch = await app.exec("return parseFloat(getComputedStyle(document.getElementById('editor')).lineHeight)");
  await app.exec(`document.getElementById('editor').scrollTop = ${34_999 * pitch}; return true`);
  await waitFor(
    () => app.exec(`return Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').get.call(document.getElementById('editor')).includes('row 0035000')`),
    { what: "the middle rows in the window" },
  );
});

test("a clean light-mode tab is stored without its text and comes back from its file clean after a kill; typing stores the text alone, its saved text named the file's, and after a kill the typed text, the caret and the unsaved state come back and Ctrl+S writes it; a file changed meanwhile leaves the text and is put before the user; an older stored form with both texts still comes back", async () => {
  const folders = makeUserFolders();
  const original = numberedRows(80_000);
  const file = writeFile(folders, "stored.log", original);
  let app = await openLight(folders, file);
  const contentFile = () => {
    const entry = readManifest(folders)?.tabs.find((tab) => tab.path === file);
    return entry ? path.join(stateFolder(folders), "editor-session", "tabs", entry.contentFile) : null;
  };
  const stored = await waitFor(() => contentFile() && fs.existsSync(contentFile()) && fs.readFileSync(contentFile(), "utf8"), { timeoutMs: 20000, what: "the stored tab" });
  assert.equal(stored, '{"textOnDisk":true}\n', "the file holds the text: the store keeps no copy");

  const restart = async () => {
    process.kill(await app.pid(), "SIGKILL");
    await app.stop();
    app = await openDocuments({ folders, tabs: ["stored.log"] });
    await waitFor(() => app.exec("return document.querySelector('.editor-area').dataset.lightweightMode === 'true'"), { what: "light mode back" });
  };
  await restart();
  await waitFor(async () => (await textOf(app)) === original, { timeoutMs: 20000, what: "the text back" });
  assert.equal(await dirtyMark(app), "false", "the restored tab is clean");

  // Typing stores the new text alone, the saved text named the file's.
  await app.exec("document.getElementById('editor').focus(); return true");
  await ctrl(app, KEY.home);
  const storedText = (text) => waitFor(() => { const now = contentFile() && fs.existsSync(contentFile()) && JSON.parse(fs.readFileSync(contentFile(), "utf8")); return now && now.text === text && now; }, { timeoutMs: 20000, what: `the text ${JSON.stringify(text.slice(0, 3))}… stored` });
  await press(app, ..."P");
  assert.deepEqual(await storedText("P" + original), { text: "P" + original, savedTextOnDisk: true }, "no copy of the file's text as the saved text");
  await press(app, KEY.backspace, ..."Q");
  const typed = "Q" + original;
  assert.deepEqual(await storedText(typed), { text: typed, savedTextOnDisk: true });
  const storedCaret = () => readManifest(folders)?.tabs.find((tab) => tab.path === file)?.selectionStart;
  await waitFor(() => storedCaret() === 1, { timeoutMs: 20000, what: "the caret stored" });
  await restart();
  await waitFor(async () => (await textOf(app)) === typed, { timeoutMs: 20000, what: "the typed text back" });
  await waitFor(async () => JSON.stringify(await selection(app)) === "[1,1]", { what: "the caret back after the typed letter" });
  assert.equal(await dirtyMark(app), "true", "the typed text is unsaved against the file's text read back as the saved text");
  await app.exec("document.getElementById('editor').focus(); return true");
  await ctrl(app, "s");
  await waitFor(() => fs.readFileSync(file).equals(Buffer.from(typed)), { timeoutMs: 20000, what: "the saved file, byte for byte" });
  await waitFor(async () => (await dirtyMark(app)) === "false", { what: "the tab clean after the save" });

  // Edited again, then the file changes while the app is down: the typed
  // text stays, the tab counts as changed and the change is put before the user.
  await ctrl(app, KEY.home);
  await press(app, ..."R");
  const retyped = "R" + typed;
  assert.deepEqual(await storedText(retyped), { text: retyped, savedTextOnDisk: true });
  process.kill(await app.pid(), "SIGKILL");
  await app.stop();
  const external = typed + "added elsewhere\n";
  changeOnDisk(file, external);
  app = await openDocuments({ folders, tabs: ["stored.log"] });
  await waitFor(async () => (await textOf(app)) === retyped, { timeoutMs: 20000, what: "the text typed before the change back" });
  await waitFor(() => app.exec("return !document.getElementById('external-change-modal').hidden"), { timeoutMs: 20000, what: "the change on disk put before the user" });
  assert.equal(await dirtyMark(app), "true", "the tab counts as changed");
  assert.equal(fs.readFileSync(file, "utf8"), external, "the file is left as it was changed");

  // The form stored before: both texts written out, here an unsaved edit over the file's text.
  const edited = "changed\n" + external;
  fs.writeFileSync(contentFile(), JSON.stringify({ text: edited, savedText: external }) + "\n");
  await restart();
  await waitFor(async () => (await textOf(app)) === edited, { timeoutMs: 20000, what: "the older form's text back" });
  assert.equal(await dirtyMark(app), "true", "its saved text is the file's, so the tab is dirty");
});

test("an edited large tab's text goes to the store in pieces: the whole text and the caret come back after a kill, and a kill while the pieces are on their way leaves the text stored before", async () => {
  const folders = makeUserFolders();
  const original = numberedRows(100_000);
  const file = writeFile(folders, "pieces.log", original);
  let app = await openLight(folders, file);
  const staged = path.join(stateFolder(folders), "editor-session", "staged");
  const stagedSizes = () => (fs.existsSync(staged) ? fs.readdirSync(staged).map((name) => fs.statSync(path.join(staged, name)).size) : []);
  const storedText = () => {
    const entry = readManifest(folders)?.tabs.find((tab) => tab.path === file);
    const content = entry && path.join(stateFolder(folders), "editor-session", "tabs", entry.contentFile);
    return content && fs.existsSync(content) ? JSON.parse(fs.readFileSync(content, "utf8")).text : undefined;
  };
  const restart = async () => {
    process.kill(await app.pid(), "SIGKILL");
    await app.stop();
    app = await openDocuments({ folders, tabs: ["pieces.log"] });
    await waitFor(() => app.exec("return document.querySelector('.editor-area').dataset.lightweightMode === 'true'"), { what: "light mode back" });
  };
  await waitFor(() => readManifest(folders)?.tabs.length === 1, { timeoutMs: 20000, what: "the tab stored" });

  // Characters at both ends of the text, of two and three bytes among them, then a kill.
  await app.exec("document.getElementById('editor').focus(); return true");
  await ctrl(app, KEY.end);
  await type(app, "tail \u00e9\u20ac");
  await ctrl(app, KEY.home);
  await press(app, "Q");
  const typed = "Q" + original + "tail \u00e9\u20ac";
  await waitFor(() => storedText() === typed, { timeoutMs: 30000, what: "the typed text stored" });
  await waitFor(() => readManifest(folders).tabs[0].selectionStart === 1, { timeoutMs: 20000, what: "the caret stored" });
  assert.deepEqual(stagedSizes(), [], "the pieces are taken once the save has stored them");
  await restart();
  await waitFor(async () => (await textOf(app)) === typed, { timeoutMs: 30000, what: "the typed text back" });
  await waitFor(async () => JSON.stringify(await selection(app)) === "[1,1]", { what: "the caret back after the typed character" });

  // One more key; the app is killed while the text's pieces are still arriving.
  const whole = Buffer.byteLength("!" + typed);
  await app.exec("document.getElementById('editor').focus(); return true");
  await ctrl(app, KEY.home);
  await press(app, "!");
  const deadline = Date.now() + 30000;
  let cut = false;
  while (!cut && Date.now() < deadline) cut = stagedSizes().some((size) => size > 0 && size < whole);
  assert.ok(cut, "the kill lands while the pieces are on their way");
  await restart();
  await waitFor(async () => (await textOf(app)) === typed, { timeoutMs: 30000, what: "the text stored before the cut save back, whole" });
  assert.equal(storedText(), typed);

  // The next save stores the text anew and clears what the cut save left.
  await app.exec("document.getElementById('editor').focus(); return true");
  await ctrl(app, KEY.home);
  await press(app, "?");
  await waitFor(() => storedText() === "?" + typed, { timeoutMs: 30000, what: "the next text stored" });
  assert.deepEqual(stagedSizes(), []);
  await app.stop();
});

test("a large file opened in light mode arrives in pieces byte for byte, under the busy state, and saves byte for byte", async () => {
  const folders = makeUserFolders();
  const PIECE = 4 * 1024 * 1024;
  // CR LF rows after a byte order mark, with a four-byte character across the
  // first piece's edge, a CR LF across the second's and a three-byte one
  // across the third's: each must come out whole.
  // ASCII rows filling the bytes from..to, ending without a line end.
  const filler = (from, to) => {
    const rows = [];
    for (let row = 0, length = 0; length < to - from; row++) {
      rows.push(`row ${String(row).padStart(7, "0")} ${"abcdefghij".repeat(4)}\r\n`);
      length += rows.at(-1).length;
    }
    return rows.join("").slice(0, to - from).replace(/[\r\n]+$/, "").padEnd(to - from, ".");
  };
  const parts = ["\uFEFF"];
  let bytes = 3;
  const upTo = (offset, then) => {
    parts.push(filler(bytes, offset));
    parts.push(then);
    bytes = offset + Buffer.byteLength(then);
  };
  upTo(PIECE - 2, "\u{1F600}");
  upTo(2 * PIECE - 3, "\r\n");
  upTo(3 * PIECE - 3, "\u20AC");
  parts.push("\r\nthe end\r\n");
  const original = parts.join("");
  const file = writeFile(folders, "pieces.log", original);
  const onDisk = fs.readFileSync(file);
  assert.equal(onDisk.subarray(PIECE - 2, PIECE + 2).toString("utf8"), "\u{1F600}", "a character across the first edge");
  // The second piece starts where the first was cut, at PIECE - 2.
  assert.equal(onDisk.subarray(2 * PIECE - 3, 2 * PIECE - 1).toString("latin1"), "\r\n", "a line end across the second edge");
  assert.equal(onDisk.subarray(3 * PIECE - 3, 3 * PIECE).toString("utf8"), "\u20AC", "a character across the third edge");
  const expected = original.slice(1).replace(/\r\n/g, "\n");
  const digest = (text) => crypto.createHash("sha256").update(text, "utf8").digest("hex");

  const dialogs = writeDialogScript(folders, { open: [[file]] });
  const app = await openDocuments({ folders, env: { PAVIX_DIALOG_SCRIPT: dialogs } });
  await click(app, "#open-file");
  await waitFor(() => app.exec("return !document.getElementById('large-file-modal').hidden"), { what: "the large-file question" });
  // Every piece asked for, with whether the busy state was shown then, and every change of the busy state.
  await app.exec(`const loader = document.getElementById('editor-render-loader');
    const log = window.__pieces = { asked: [], busy: [] };
    new MutationObserver(() => log.busy.push(loader.dataset.visible)).observe(loader, { attributes: true, attributeFilter: ['data-visible'] });
    const dispatch = EventTarget.prototype.dispatchEvent;
    EventTarget.prototype.dispatchEvent = function (event) {
      if (event.type === 'pavix-bridge-call') {
        const [, command, , args] = String(event.detail).split('\\n');
        if (command === 'read_file_text_piece') log.asked.push({ ...JSON.parse(args), busy: loader.dataset.visible });
        if (command === 'read_file_text') log.asked.push({ whole: true });
      }
      return dispatch.call(this, event);
    };
    return true;`);
  await click(app, "#large-file-light");
  await waitFor(async () => (await strip(app)).length === 1, { timeoutMs: 60000, intervalMs: 250, what: "the file open" });
  await waitFor(() => app.exec("return document.querySelector('.editor-area').dataset.lightweightMode === 'true' && document.getElementById('editor-render-loader').dataset.visible === 'false'"), { timeoutMs: 60000, what: "light mode shown, the busy state cleared" });
  const log = await app.exec("return window.__pieces");
  assert.deepEqual(log.asked.map(({ start, maxBytes }) => [start, maxBytes]), [[0, PIECE], [PIECE - 2, PIECE], [2 * PIECE - 2, PIECE], [3 * PIECE - 3, PIECE]], "pieces cut before the split characters");
  assert.ok(log.asked.every((piece) => piece.busy === "true"), `the busy state shown while each piece was read: ${JSON.stringify(log.asked)}`);
  assert.equal(log.busy.at(-1), "false", "the busy state cleared at the end");
  const pageDigest = await app.execAsync(`const done = arguments[0];
    crypto.subtle.digest('SHA-256', new TextEncoder().encode(document.getElementById('editor').value)).then((hash) => done([...new Uint8Array(hash)].map((b) => b.toString(16).padStart(2, '0')).join('')));`);
  assert.equal(pageDigest, digest(expected), "the document is the file's text");
  assert.match((await status(app)).count, /Light mode$/);

  await app.exec("document.getElementById('editor').focus(); return true");
  await ctrl(app, KEY.home);
  await press(app, ..."Q");
  await waitFor(async () => (await editorSelection(app))[0] === 1, { what: "the typed Q" });
  await ctrl(app, "s");
  const saved = Buffer.concat([Buffer.from("\uFEFFQ"), onDisk.subarray(3)]);
  await waitFor(() => fs.readFileSync(file).equals(saved), { timeoutMs: 20000, what: "the saved file: the byte order mark, Q and every byte after it" });
});

/// The characters of the hidden highlight layer: light mode draws no colours, so it holds none of the document.
const layerLength = (app) => app.exec("return document.getElementById('highlight-layer').textContent.length");

test("the editor's own edits in the middle of a large light-mode file: Enter with its indentation, a pair, Tab, a paste, undo and redo save byte for byte with the caret in place, and the hidden highlight layer never takes the text", async () => {
  const folders = makeUserFolders();
  const rows = 60_000;
  let original = "";
  for (let i = 1; i <= rows; i++) original += `  row ${String(i).padStart(7, "0")} ${"abcdefghij".repeat(4)}\n`;
  const file = writeFile(folders, "edits.js", original);
  const app = await openLight(folders, file);
  assert.equal(await layerLength(app), 0, "the hidden highlight layer after the open");
  const at = (row) => original.indexOf(`  row ${String(row).padStart(7, "0")} `);
  const place = (start, end = start) =>
    app.exec("const [a, b] = arguments; const e = document.getElementById('editor'); e.focus(); e.setSelectionRange(a, b); e.dispatchEvent(new Event('select')); return true", start, end);
  let expected = original;
  const insert = (offset, text) => (expected = expected.slice(0, offset) + text + expected.slice(offset));
  const settled = async (what, caret) => {
    await waitFor(async () => (await textOf(app)) === expected, { timeoutMs: 20000, what });
    assert.deepEqual(await selection(app), [caret, caret], `the caret after ${what}`);
  };

  // Two Enters at the end of an indented row: each row takes its indentation, and the first one, left blank, is emptied.
  const end = at(30_001) - 1;
  await place(end);
  await press(app, KEY.enter);
  insert(end, "\n  ");
  await settled("Enter", end + 3);
  await press(app, KEY.enter);
  expected = original.slice(0, end) + "\n\n  " + original.slice(end);
  await settled("the second Enter", end + 4);
  // Past the typing pause, after which work put off from the keys is done.
  await sleep(1500);
  assert.equal(await layerLength(app), 0, "the hidden highlight layer after rows were added");
  const afterEnters = expected;
  await press(app, "(");
  insert(end + 4, "()");
  await settled("the pair", end + 5);
  await press(app, "\uE004");
  insert(end + 5, "    ");
  await settled("Tab", end + 9);
  const afterTab = expected;

  // Two rows copied from further down and pasted at the start of a row above.
  const copied = original.slice(at(30_100), at(30_102));
  await place(at(30_100) + (expected.length - original.length), at(30_102) + (expected.length - original.length));
  await ctrl(app, "c");
  await place(at(29_990));
  await ctrl(app, "v");
  insert(at(29_990), copied);
  await settled("the paste", at(29_990) + copied.length);

  await ctrl(app, "z");
  expected = afterTab;
  await settled("the paste undone", at(29_990));
  await ctrl(app, "z");
  await ctrl(app, "z");
  expected = afterEnters;
  await settled("Tab and the pair undone", end + 4);
  await press(app, [KEY.ctrl, KEY.shift], "z");
  expected = afterEnters.slice(0, end + 4) + "()" + afterEnters.slice(end + 4);
  await settled("the pair redone", end + 5);
  await ctrl(app, "s");
  await waitFor(() => fs.readFileSync(file, "utf8") === expected, { timeoutMs: 20000, what: "the saved file" });
});

test("Tab over selected rows and a typed key beside a blank row in a large light-mode file: each is one undo step with its selection, and saves byte for byte", async () => {
  const folders = makeUserFolders();
  const rows = 60_000;
  let original = "";
  for (let i = 1; i <= rows; i++) original += i === 30_050 ? "    \n" : `  row ${String(i).padStart(7, "0")} ${"abcdefghij".repeat(4)}\n`;
  const file = writeFile(folders, "block.js", original);
  const app = await openLight(folders, file);
  assert.equal(await layerLength(app), 0, "the hidden highlight layer after the open");
  const at = (row) => original.indexOf(`  row ${String(row).padStart(7, "0")} `);
  const place = (start, end = start) =>
    app.exec("const [a, b] = arguments; const e = document.getElementById('editor'); e.focus(); e.setSelectionRange(a, b); e.dispatchEvent(new Event('select')); return true", start, end);
  const settled = async (what, expected, range) => {
    await waitFor(async () => (await textOf(app)) === expected, { timeoutMs: 20000, what });
    assert.deepEqual(await selection(app), range, `the selection after ${what}`);
  };

  // Tab over three rows, from inside the first to inside the last: each row gets the unit, the new block is selected.
  const first = at(30_001);
  const block = original.slice(first, at(30_004) - 1);
  const indented = block.split("\n").map((line) => "    " + line).join("\n");
  const tabbed = original.slice(0, first) + indented + original.slice(first + block.length);
  await place(first + 5, at(30_003) + 5);
  await press(app, "\uE004");
  await settled("Tab over three rows", tabbed, [first, first + indented.length]);
  await ctrl(app, "z");
  await settled("Tab over three rows undone", original, [first + 5, at(30_003) + 5]);

  // A key typed at the start of the row after the blank one: the engine types it, and the row of spaces is emptied in the same step.
  const next = at(30_051);
  await place(next);
  await press(app, "x");
  const typed = original.slice(0, next - 5) + "\nx" + original.slice(next);
  await settled("the key beside the blank row", typed, [next - 3, next - 3]);
  await ctrl(app, "z");
  await settled("the key undone", original, [next, next]);
  await press(app, [KEY.ctrl, KEY.shift], "z");
  await settled("the key redone", typed, [next - 3, next - 3]);
  await ctrl(app, "s");
  await waitFor(() => fs.readFileSync(file, "utf8") === typed, { timeoutMs: 20000, what: "the saved file" });
});

test("edits the editor makes inside a row of a large light-mode file, keys typed right after them and a replace from the find panel: each is one undo step, the text area holds the document's own rows, and it saves byte for byte", async () => {
  const folders = makeUserFolders();
  let original = "";
  for (let i = 1; i <= 60_000; i++) original += `  row ${String(i).padStart(7, "0")} ${"abcdefghij".repeat(4)}\n`;
  const file = writeFile(folders, "in-row.js", original);
  const app = await openLight(folders, file);
  const end = original.indexOf("  row 0030001 ") - 1;
  await app.exec("const [a] = arguments; const e = document.getElementById('editor'); e.focus(); e.setSelectionRange(a, a); e.dispatchEvent(new Event('select')); return true", end);
  const withText = (inserted) => original.slice(0, end) + inserted + original.slice(end);
  const nativeText = () => app.exec("const area = document.getElementById('editor'); return Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').get.call(area)");
  const settled = async (what, expected, caret) => {
    await waitFor(async () => (await textOf(app)) === expected, { timeoutMs: 20000, what });
    assert.deepEqual(await selection(app), [caret, caret], `the caret after ${what}`);
    const own = await nativeText();
    assert.ok(own.includes(expected.slice(end - 40, caret + 1)) && expected.includes(own), `the text area holds the document's rows around the caret after ${what}`);
  };

  // Tab with a key typed at once after it, a typed "(" that pairs with a key typed inside: the editor's and the engine's changes in turn.
  const steps = [
    ["Tab", "    ", () => press(app, "\uE004")],
    ["the key after Tab", "    x", () => press(app, "x")],
    ["the pair", "    x()", () => press(app, "(")],
    ["the key inside the pair", "    x(y)", () => press(app, "y")],
  ];
  for (const [what, inserted, keys] of steps) {
    await keys();
    await settled(what, withText(inserted), end + inserted.length - (inserted.endsWith(")") ? 1 : 0));
  }
  for (const [what, inserted] of [...steps].reverse().slice(1).concat([["nothing", ""]])) {
    await ctrl(app, "z");
    await settled(`undo back to ${what}`, withText(inserted), end + inserted.length - (inserted.endsWith(")") ? 1 : 0));
  }
  for (const [what, inserted] of steps.slice(0, 2)) {
    await press(app, [KEY.ctrl, KEY.shift], "z");
    await settled(`redo of ${what}`, withText(inserted), end + inserted.length);
  }

  // A replace from the find panel inside a row, made while the focus is in the panel.
  await ctrl(app, "h");
  await waitFor(() => app.exec("return document.activeElement?.id === 'replace-find'"), { what: "the find field focused" });
  await press(app, ..."row 0030005");
  await app.exec("document.getElementById('replace-with').value = 'ROW 0030005'; return true");
  await click(app, "#replace-next");
  const match = withText("    x").indexOf("row 0030005");
  await waitFor(async () => JSON.stringify(await selection(app)) === JSON.stringify([match, match + 11]), { what: "the match selected" });
  await click(app, "#replace-next");
  const replaced = withText("    x").replace("row 0030005", "ROW 0030005");
  await waitFor(async () => (await textOf(app)) === replaced, { timeoutMs: 20000, what: "the replaced match" });
  assert.ok(replaced.includes(await nativeText()), "the text area holds the document's rows after the replace");
  await ctrl(app, "s");
  await waitFor(() => fs.readFileSync(file, "utf8") === replaced, { timeoutMs: 20000, what: "the saved file" });
});

test("the tab's unsaved mark in a large light-mode file follows edits back to the saved text, before and after a save", async () => {
  const folders = makeUserFolders();
  const original = numberedRows(60_000);
  const file = writeFile(folders, "marks.log", original);
  const app = await openLight(folders, file);
  const middle = original.indexOf("row 0030000 ");
  await app.exec("const [a] = arguments; const e = document.getElementById('editor'); e.focus(); e.setSelectionRange(a, a); e.dispatchEvent(new Event('select')); return true", middle);
  // Each step: keys, the text it leaves, and whether the tab then counts as unsaved.
  let saved = original;
  const steps = [
    ["a key", () => press(app, "x"), () => original.slice(0, middle) + "x" + original.slice(middle), "true"],
    ["its Backspace, back to the file's text", () => press(app, KEY.backspace), () => original, "false"],
    ["Tab", () => press(app, "\uE004"), () => original.slice(0, middle) + "    " + original.slice(middle), "true"],
    ["Tab undone", () => ctrl(app, "z"), () => original, "false"],
    ["a key, then saved", async () => { await press(app, "y"); await ctrl(app, "s"); }, () => original.slice(0, middle) + "y" + original.slice(middle), "false"],
    ["a key after the save", () => press(app, "z"), () => saved.slice(0, middle + 1) + "z" + saved.slice(middle + 1), "true"],
    ["undone, back to the saved text", () => ctrl(app, "z"), () => saved, "false"],
    ["undone past the save", () => ctrl(app, "z"), () => original, "true"],
    ["redone to the saved text", () => press(app, [KEY.ctrl, KEY.shift], "z"), () => saved, "false"],
  ];
  for (const [what, keys, text, mark] of steps) {
    await keys();
    const expected = text();
    await waitFor(async () => (await textOf(app)) === expected, { timeoutMs: 20000, what });
    await waitFor(async () => (await dirtyMark(app)) === mark, { timeoutMs: 20000, what: `the mark after ${what}` });
    if (what === "a key, then saved") {
      await waitFor(() => fs.readFileSync(file, "utf8") === expected, { timeoutMs: 20000, what: "the saved file" });
      saved = expected;
    }
  }
});

test("in a large light-mode file Enter on the last row in view, and its undo and redo with the view scrolled away, show the caret's row", async () => {
  const folders = makeUserFolders();
  const original = numberedRows(60_000);
  const file = writeFile(folders, "reveal.log", original);
  const app = await openLight(folders, file);
  const view = () =>
    app.exec(`const e = document.getElementById('editor'); const s = getComputedStyle(e); const pitch = parseFloat(s.lineHeight);
      return { top: e.scrollTop, height: e.clientHeight, pitch, padding: parseFloat(s.paddingTop) }`);
  const rowOf = (offset) => original.slice(0, offset).split("\n").length;
  /// Waits until the row's upper half lies inside the view.
  const shows = (row, what) =>
    waitFor(async () => {
      const { top, height, pitch, padding } = await view();
      const y = padding + (row - 1) * pitch;
      return y >= top && y + pitch / 2 <= top + height;
    }, { what });
  const awayFromRow = async (row) => {
    await app.exec("const e = document.getElementById('editor'); e.scrollTop = e.scrollHeight; return true");
    await waitFor(async () => (await view()).top > row * (await view()).pitch + 10_000, { what: "the view scrolled away" });
  };
  await app.exec("document.getElementById('editor').focus(); return true");
  await ctrl(app, KEY.home);
  const { height, pitch, padding } = await view();
  const lastInView = Math.floor((height - padding) / pitch);
  assert.ok(lastInView > 5, `rows in view: ${lastInView}`);
  const caret = original.indexOf(`row ${String(lastInView + 1).padStart(7, "0")} `) - 1;
  await app.exec("const [a] = arguments; const e = document.getElementById('editor'); e.setSelectionRange(a, a); e.dispatchEvent(new Event('select')); return true", caret);
  await waitFor(async () => (await selection(app))[0] === caret, { what: `the caret at the end of row ${lastInView}` });
  await press(app, KEY.enter);
  const entered = original.slice(0, caret) + "\n" + original.slice(caret);
  await waitFor(async () => (await textOf(app)) === entered, { what: "the line break" });
  await shows(lastInView + 1, "the new row after Enter");
  await awayFromRow(lastInView);
  await ctrl(app, "z");
  await waitFor(async () => (await textOf(app)) === original, { what: "Enter undone" });
  assert.deepEqual(await selection(app), [caret, caret]);
  await shows(rowOf(caret), "the caret's row after the undo");
  await awayFromRow(lastInView);
  await press(app, [KEY.ctrl, KEY.shift], "z");
  await waitFor(async () => (await textOf(app)) === entered, { what: "Enter redone" });
  assert.deepEqual(await selection(app), [caret + 1, caret + 1]);
  await shows(lastInView + 1, "the caret's row after the redo");
});
