// The status bar in the real application: its texts follow a language change at
// once, and its items never overlap, down to the smallest window, in every language.
import assert from "node:assert/strict";
import { test } from "node:test";
import { makeUserFolders, waitFor, writeDialogScript, xdotool } from "./harness.mjs";
import { click, openDocuments, status, waitForNames, writeFile } from "./documents-support.mjs";

const languages = ["en", "ja", "de", "fr", "es", "ptBr", "zhHans", "zhHant", "it", "nl", "ko", "hi"];

/// Chooses a language from the menu as the user does (the entry is clicked
/// through the page: in a short window the menu scrolls).
async function chooseLanguage(app, code) {
  await click(app, "#language-button");
  await app.exec(`document.querySelector('#language-menu button[data-language="' + arguments[0] + '"]').click()`, code);
  await waitFor(() => app.exec("return document.getElementById('language-menu').hidden"), { what: "the language menu closed" });
}

const syntaxButton = (app) => app.exec("return document.getElementById('syntax-check-button').textContent");

test("a language change rewrites the status bar at once, without an edit", async (t) => {
  const folders = makeUserFolders();
  const file = writeFile(folders, "notes.txt", "one\ntwo\n");
  const app = await openDocuments({ folders, args: [file] });
  await waitFor(async () => (await status(app)).count === "3 rows / 8 chars", { what: "the English counts" });
  assert.equal(await syntaxButton(app), "Syntax check");

  await chooseLanguage(app, "de");
  assert.equal((await status(app)).count, "3 Zeilen / 8 Zeichen");
  assert.equal(await syntaxButton(app), "Syntaxprüfung");

  await click(app, '#tab-list [role="tab"] .tab-close');
  await waitForNames(app, []);
  assert.equal((await status(app)).path, "Datei öffnen oder ablegen");
  await chooseLanguage(app, "ja");
  const japanese = await status(app);
  assert.equal(japanese.path, "ファイルを開くかドロップしてください");
  assert.equal(japanese.count, "0 行 / 0 文字");
  await chooseLanguage(app, "en");
  assert.deepEqual([(await status(app)).path, (await status(app)).count, await syntaxButton(app)], ["Open or drop a file", "0 rows / 0 chars", "Syntax check"]);
});

/// The boxes of the status bar's items, the bar's own box and the window's width,
/// and which items' content overflows their box.
function statusLayout(app) {
  return app.exec(`const ids = ["file-path", "syntax-check-button", "syntax-error-count", "document-count", "document-encoding", "document-line-ending"];
    const box = (element) => { const r = element.getBoundingClientRect(); return { left: r.left, right: r.right, top: r.top, bottom: r.bottom }; };
    const items = [];
    for (const id of ids) {
      const element = document.getElementById(id);
      if (element.hidden || element.getClientRects().length === 0) continue;
      items.push({ id, text: element.textContent, ...box(element) });
    }
    const separator = document.querySelector(".status-separator");
    items.push({ id: "separator", text: separator.textContent, ...box(separator) });
    const overflowing = ["syntax-check-button", "format-status-button"]
      .map((id) => document.getElementById(id))
      .filter((element) => element.scrollWidth > element.clientWidth + 1 || element.scrollHeight > element.clientHeight + 1)
      .map((element) => element.id);
    return { items, bar: box(document.querySelector(".statusbar")), width: innerWidth, height: innerHeight, overflowing };`);
}

function assertNoOverlap(layout, what) {
  const { items, bar, width } = layout;
  for (const item of items) {
    assert.ok(item.left >= bar.left && item.right <= Math.min(bar.right, width) + 0.5, `${what}: ${item.id} "${item.text}" leaves the bar ${JSON.stringify(layout)}`);
    assert.ok(item.top >= bar.top - 0.5 && item.bottom <= bar.bottom + 0.5, `${what}: ${item.id} leaves the bar vertically ${JSON.stringify(layout)}`);
  }
  for (let i = 0; i < items.length; i++) {
    for (let j = i + 1; j < items.length; j++) {
      const [a, b] = [items[i], items[j]];
      const across = Math.min(a.right, b.right) - Math.max(a.left, b.left);
      const down = Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top);
      assert.ok(across <= 0.5 || down <= 0.5, `${what}: ${a.id} "${a.text}" overlaps ${b.id} "${b.text}" (${across.toFixed(1)} x ${down.toFixed(1)} px)`);
    }
  }
  assert.deepEqual(layout.overflowing, [], `${what}: content runs out of its button`);
}

const logLine = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcde\n";

test("the status bar's items never overlap, down to the smallest window, with a light-mode file in every language", async (t) => {
  const folders = makeUserFolders();
  const large = writeFile(folders, "large.log", logLine.repeat(Math.ceil((3 * 1024 * 1024) / logLine.length)));
  const dialogs = writeDialogScript(folders, { open: [[large]] });
  const app = await openDocuments({ folders, env: { PAVIX_DIALOG_SCRIPT: dialogs } });
  await click(app, "#open-file");
  await waitFor(() => app.exec("return !document.getElementById('large-file-modal').hidden"), { what: "the large-file prompt" });
  await click(app, "#large-file-light");
  await waitFor(() => app.exec("return document.querySelector('.editor-area').dataset.lightweightMode === 'true'"), {
    timeoutMs: 60000,
    intervalMs: 250,
    what: "the file in light mode",
  });

  // Wide: the syntax check stands in the middle of the bar.
  const wide = await statusLayout(app);
  assertNoOverlap(wide, "1000 x 720, en");
  const check = wide.items.find((item) => item.id === "syntax-check-button");
  assert.ok(Math.abs((check.left + check.right) / 2 - (wide.bar.left + wide.bar.right) / 2) <= 1, `the check is centred: ${JSON.stringify(wide)}`);

  const [id] = await app.windowIds();
  const resize = async (width, height) => {
    await xdotool("windowsize", id, String(width), String(height));
    await waitFor(() => app.exec("return innerWidth === arguments[0] && innerHeight === arguments[1]", width, height), { what: `a ${width} x ${height} window` });
  };
  // As seen: a narrow window with German texts.
  await resize(720, 520);
  await chooseLanguage(app, "de");
  assertNoOverlap(await statusLayout(app), "720 x 520, de");

  // The window cannot be made smaller than 420 x 420.
  await resize(420, 420);
  for (const code of languages) {
    await chooseLanguage(app, code);
    const layout = await statusLayout(app);
    assert.match(layout.items.find((item) => item.id === "document-count").text, /3145728/, code);
    assertNoOverlap(layout, `420 x 420, ${code}`);
  }
});
