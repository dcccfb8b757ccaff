// The symbols popover in the real app: Primary+R and the toolbar button, the
// list of the file's symbols up to its cap, the filter kept across closing,
// the jump to a symbol's line, names shown as text, and the empty states.
import test from "node:test";
import assert from "node:assert/strict";
import { makeUserFolders, waitFor } from "./harness.mjs";
import { click, ctrl, editorReady, editorText, element, KEY, openDocuments, press, writeFile } from "./documents-support.mjs";

const panelShown = (app) => app.exec("return !document.getElementById('symbols-panel').hidden");

/// What the panel shows: the pill, the rows (kind label, name, detail, line) or the empty note.
function panel(app) {
  return app.exec(`
    const rows = [...document.querySelectorAll('#symbols-list .symbol-row')];
    return {
      count: document.getElementById('symbols-count').textContent,
      rows: rows.length,
      first: rows.slice(0, 3).map((row) => [
        row.querySelector('.symbol-kind').textContent,
        row.querySelector('.symbol-kind').className,
        row.querySelector('.symbol-main .symbol-name').textContent,
        row.querySelector('.symbol-main .symbol-detail').textContent,
        row.querySelector('.symbol-line').textContent,
      ]),
      empty: document.querySelector('#symbols-list .symbols-empty')?.textContent ?? null,
      focus: document.activeElement?.id ?? null,
    };`);
}

async function typeInFilter(app, text) {
  await app.session.elementSendKeys(await element(app, "#symbols-search"), text);
}

test("Primary+R lists the file's symbols up to 700, the filter narrows and stays, a click jumps to the line", async () => {
  const folders = makeUserFolders();
  const lines = ["class Undefined:", "    pass"];
  for (let i = 0; i < 720; i++) lines.push(`def f${i}(x):`, "    return x");
  const file = writeFile(folders, "many.py", lines.join("\n") + "\n");
  const app = await openDocuments({ folders, args: [file] });
  await editorReady(app);

  await ctrl(app, "r");
  await waitFor(() => panelShown(app), { what: "the symbols panel" });
  let shown = await panel(app);
  assert.equal(shown.count, "700 symbols");
  assert.equal(shown.rows, 700);
  assert.deepEqual(shown.first, [
    ["class", "symbol-kind symbol-kind-class", "Undefined", "line 1", "1"],
    ["function", "symbol-kind symbol-kind-function", "f0", "line 3", "3"],
    ["function", "symbol-kind symbol-kind-function", "f1", "line 5", "5"],
  ]);
  assert.equal(shown.focus, "symbols-search", "the filter field takes the focus");

  await typeInFilter(app, "F69");
  await waitFor(async () => (await panel(app)).count === "10 symbols", { what: "the filtered count" });
  shown = await panel(app);
  assert.deepEqual(shown.first.map((row) => row[2]), ["f69", "f690", "f691"]);

  // f690 is on line 3 + 2 * 690.
  await click(app, "#symbols-list .symbol-row:nth-child(2)");
  await waitFor(async () => !(await panelShown(app)), { what: "the panel closed by the jump" });
  const jump = await app.exec(`
    const area = document.getElementById('editor');
    const style = getComputedStyle(area);
    return {
      selection: [area.selectionStart, area.selectionEnd],
      focus: document.activeElement.id,
      scrollTop: area.scrollTop,
      wanted: Math.max(0, 1382 * parseFloat(style.lineHeight) - parseFloat(style.paddingTop) - 0.25 * area.clientHeight),
      lineStart: area.value.split('\\n').slice(0, 1382).join('\\n').length + 1,
      active: [...document.querySelectorAll('#line-numbers .line-number')].findIndex((row) => row.classList.contains('is-active')) + 1,
    };`);
  assert.deepEqual(jump.selection, [jump.lineStart, jump.lineStart]);
  assert.ok(["editor", "input-line-editor"].includes(jump.focus), `the focus is on ${jump.focus}`);
  assert.ok(Math.abs(jump.scrollTop - jump.wanted) <= 1, `scrolled to ${jump.scrollTop}, wanted ${jump.wanted}`);
  assert.equal(jump.active, 1383, "the line number of the caret's row is marked");

  // The toolbar button opens it again with the filter kept and selected; a click elsewhere closes it.
  await click(app, "#symbols-button");
  await waitFor(() => panelShown(app), { what: "the panel again" });
  assert.equal((await panel(app)).count, "10 symbols");
  assert.deepEqual(await app.exec("const s = document.getElementById('symbols-search'); return [s.value, s.selectionStart, s.selectionEnd]"), ["F69", 0, 3]);
  await click(app, "#file-path");
  await waitFor(async () => !(await panelShown(app)), { what: "the panel closed by a click outside" });
  await ctrl(app, "r");
  await waitFor(() => panelShown(app), { what: "the panel by the shortcut" });
  await ctrl(app, "r");
  await waitFor(async () => !(await panelShown(app)), { what: "the panel closed by the shortcut" });
});

test("headings are listed as text; no file, or a file without symbols, shows its note", async () => {
  const folders = makeUserFolders();
  const notes = writeFile(folders, "notes.md", ["# <img src=x onerror=\"window.__symbolHit = 1\">", "####### seven", "## Setup", "text"].join("\n"));
  const plain = writeFile(folders, "plain.txt", "just words\n");
  const app = await openDocuments({ folders, args: [notes, plain] });
  await editorReady(app);

  await click(app, "#symbols-button");
  await waitFor(() => panelShown(app), { what: "the symbols panel" });
  assert.deepEqual(await panel(app), { count: "0 symbols", rows: 0, first: [], empty: "No symbols found in this file.", focus: "symbols-search" });

  await click(app, "#tab-list [role='tab']:first-child");
  await editorReady(app);
  await click(app, "#symbols-button");
  await waitFor(async () => (await panel(app)).rows === 2, { what: "the heading rows" });
  const shown = await panel(app);
  assert.equal(shown.count, "2 symbols");
  assert.deepEqual(shown.first.map((row) => row.slice(2)), [
    ['<img src=x onerror="window.__symbolHit = 1">', "# / line 1", "1"],
    ["Setup", "## / line 3", "3"],
  ]);
  assert.equal(await app.exec("return document.querySelectorAll('#symbols-panel img').length + (window.__symbolHit ?? 0)"), 0, "the name made no element");

  // Another tab made active while the list shows (as an opened or dropped
  // file does, without a click): the list follows it at once.
  await app.exec("document.querySelectorAll('#tab-list [role=\"tab\"]')[1].dispatchEvent(new MouseEvent('click', { bubbles: false })); return true");
  await waitFor(async () => (await app.exec("return document.querySelector('#tab-list [role=\"tab\"][data-active=\"true\"] .tab-title').textContent")) === "plain.txt", { what: "plain.txt active" });
  await editorReady(app);
  assert.equal(await panelShown(app), true);
  await waitFor(async () => (await panel(app)).empty === "No symbols found in this file.", { what: "the list of the active tab" });
  assert.deepEqual(await app.exec("const e = document.getElementById('editor'); return [e.value, e.selectionStart]"), ["just words\n", 0]);
  await click(app, "#tab-list [role='tab']:first-child");
  await editorReady(app);

  // An edit made while the panel is closed shows when it opens again (in the source, not the preview).
  await app.exec(`const b = document.querySelector('.markdown-preview-button');
    if (b && b.getAttribute('aria-pressed') === 'true') b.click(); return true`);
  await waitFor(() => app.exec("return document.getElementById('markdown-preview').hidden"), { what: "the source shown" });
  await editorReady(app);
  // The keys go where the focus is, as a user's do: sent to the text area as
  // an element's keys, some landed there while the caret-line editor took the focus.
  await click(app, "#file-path");
  await app.exec("document.getElementById('editor').focus(); return true");
  await press(app, [KEY.ctrl], KEY.end);
  await editorReady(app);
  await press(app, KEY.enter, ..."### Added");
  await waitFor(async () => (await editorText(app)).endsWith("text\n### Added"), { what: "the typed heading" });
  await ctrl(app, "r");
  await waitFor(async () => (await panel(app)).count === "3 symbols", { what: "the added heading listed" });
});

test("with no file open the panel asks for one, whatever the filter", async () => {
  const app = await openDocuments({ tabs: null });
  await click(app, "#symbols-button");
  await waitFor(() => panelShown(app), { what: "the symbols panel" });
  await typeInFilter(app, "abc");
  await waitFor(async () => (await app.exec("return document.getElementById('symbols-search').value")) === "abc", { what: "the typed filter" });
  const shown = await panel(app);
  assert.equal(shown.count, "0 symbols");
  assert.equal(shown.empty, "Open a file to see its symbols.");
});
