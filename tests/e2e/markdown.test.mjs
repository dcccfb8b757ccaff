// The markdown preview in the real application: rendering, links through the
// back end's opener, a hostile document kept inert, task boxes written back as
// edits, and remote images only after the question is answered.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { activeName, click, clickTab, editorReady, editorText, element, KEY, openDocuments, press, strip, waitForNames, writeFile } from "./documents-support.mjs";
import { appEnvironment, makeUserFolders, runPavix, sleep, waitFor, writeDialogScript } from "./harness.mjs";
import { makeCertificates, startServer } from "./https-support.mjs";

function recordingOpener(folders) {
  const log = path.join(folders.root, "opener.log");
  const script = path.join(folders.root, "opener.sh");
  fs.writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$#:$1" >> '${log}'\n`, { mode: 0o755 });
  return { script, calls: () => (fs.existsSync(log) ? fs.readFileSync(log, "utf8").split("\n").filter(Boolean) : []) };
}

async function waitForRender(app, what = "the preview rendered") {
  await waitFor(() => app.exec("const d = document.getElementById('markdown-document'); return !document.getElementById('markdown-preview').hidden && d.childElementCount > 0"), { what });
}

/// Where a target lies below the top edge of the document's box, after a
/// click on a link (scroll positions are whole pixels, targets need not be).
async function jumpOffset(app, linkCss, targetCss) {
  await app.exec("document.getElementById('markdown-document').scrollTop = 0");
  await click(app, linkCss);
  await sleep(100);
  return app.exec(
    "const d = document.getElementById('markdown-document'); const t = d.querySelector(arguments[0]); return t ? Math.abs(t.getBoundingClientRect().top - d.getBoundingClientRect().top - 18) < 1 : null",
    targetCss,
  );
}

const DOCUMENT = [
  "# Guide",
  "",
  "Visit example.com or write to a@b.com. <b>bold</b> [relative](./other.md) ![local](./cat.png)",
  "",
  "[to tables](#tables) [to second usage](#usage-1) [no such](#Usage) [inside the page](#folder-tree) note[^1]",
  "",
  "```GO\nfunc main() {}\n```",
  "",
  "$x^2$ and $ x $ and \\(y\\) and $\\frac{1}{$",
  "",
  "```math\n\\sum_i i\n```",
  "",
  ...Array.from({ length: 40 }, (_, i) => `Filler line ${i}.\n`),
  "## Usage",
  ...Array.from({ length: 20 }, (_, i) => `Filler ${i}.\n`),
  "## Usage",
  ...Array.from({ length: 20 }, (_, i) => `More ${i}.\n`),
  "## Tables",
  "",
  "| a | b |\n|---|---|\n| 1 | 2 |",
  ...Array.from({ length: 20 }, (_, i) => `Tail ${i}.\n`),
  "## fn1",
  "",
  ...Array.from({ length: 40 }, (_, i) => `End ${i}.\n`),
  "[^1]: The note.",
  // A long note, so that the document can scroll it to the top.
  ...Array.from({ length: 40 }, (_, i) => `    Note line ${i}.\n`),
  "",
].join("\n");

const HOSTILE = [
  "<script>window.hostileRan = true</script>",
  "<img src=x onerror=window.hostileRan=true> <svg onload=window.hostileRan=true></svg> <iframe src=x></iframe> <object data=x></object>",
  "[a](javascript:window.hostileRan=true) [b](JaVaScRiPt:window.hostileRan=true) <javascript:window.hostileRan=true> <JAVASCRIPT:x>",
  "![a](file:///etc/passwd) ![s](data:image/svg+xml;base64,PHN2ZyBvbmxvYWQ9ImFsZXJ0KDEpIi8+)",
  "$\\href{javascript:window.hostileRan=true}{x}$ $\\includegraphics{file:///etc/passwd}$",
  "$\\def\\a{\\a\\a}\\a$ $\\def\\b#1{#1#1#1#1}\\b{\\b{\\b{\\b{\\b{\\b{x}}}}}}$",
  "$" + "{".repeat(50000) + "x" + "}".repeat(50000) + "$",
  "[a](#folder-tree)",
  "",
].join("\n\n");

test("a markdown tab previews with links through the back end, and a hostile document stays inert", async () => {
  const folders = makeUserFolders();
  const opener = recordingOpener(folders);
  const doc = writeFile(folders, "normal/guide.md", DOCUMENT);
  const upper = writeFile(folders, "normal/UPPER.MD", "# Upper\n");
  const other = writeFile(folders, "normal/other.markdown", "# Not previewed\n");
  const hostile = writeFile(folders, "normal/<img src=x onerror=alert(1)>.md", HOSTILE);
  const app = await openDocuments({ folders, args: [upper, other, hostile, doc], env: { PAVIX_OPENER: opener.script, DBUS_SESSION_BUS_ADDRESS: "" } });
  await waitForRender(app);

  const shells = await app.exec("return [...document.querySelectorAll('#tab-list .markdown-tab-shell .tab-title')].map((t) => t.textContent)");
  assert.deepEqual(shells, ["UPPER.MD", "<img src=x onerror=alert(1)>.md", "guide.md"], "capital MD gets the button, .markdown does not");
  const button = await app.exec("const b = document.querySelectorAll('.markdown-preview-button')[2]; return [b.title, b.getAttribute('aria-pressed'), b.querySelector('svg').getAttribute('class')]");
  assert.deepEqual(button, ["Edit Markdown source", "true", "lucide lucide-pencil"]);

  const page = await app.exec(`const d = document.getElementById('markdown-document');
    return {
      workspace: document.querySelector('.editor-workspace').hasAttribute('data-markdown-preview'),
      inert: document.querySelector('.editor-area').inert,
      domain: d.querySelector('a[data-markdown-url]')?.dataset.markdownUrl,
      hrefs: d.querySelectorAll('a[href]').length,
      mailLinks: [...d.querySelectorAll('a')].filter((a) => a.textContent.includes('a@b.com')).length,
      tagText: d.textContent.includes('<b>bold</b>'),
      relative: [...d.querySelectorAll('a:not([role])')].map((a) => a.textContent),
      localImage: d.querySelectorAll('img, [data-markdown-image]').length,
      goKeyword: d.querySelector('pre code .hljs-keyword')?.textContent,
      inlineMath: d.querySelectorAll('eq .katex').length,
      spacedDollars: d.textContent.includes('$ x $'),
      mathFence: d.querySelectorAll('.katex-display').length,
      mathError: d.querySelectorAll('.katex-error').length,
      outline: !document.getElementById('markdown-outline').hidden,
      katexFont: [...document.fonts].some((f) => f.family.includes('KaTeX') && f.status === 'loaded'),
      fontOrigin: [...document.styleSheets].flatMap((s) => { try { return [...s.cssRules]; } catch { return []; } })
        .filter((r) => r instanceof CSSFontFaceRule && r.style.getPropertyValue('font-family').includes('KaTeX'))
        .every((r) => !/https?:/.test(r.style.getPropertyValue('src'))),
    }`);
  assert.deepEqual(page, {
    workspace: true,
    inert: true,
    domain: "http://example.com/",
    hrefs: 0,
    mailLinks: 0,
    tagText: true,
    relative: ["relative"],
    localImage: 0,
    goKeyword: "func",
    inlineMath: 2,
    spacedDollars: true,
    mathFence: 1,
    mathError: 1,
    outline: true,
    katexFont: true,
    fontOrigin: true,
  });

  // A web link reaches the opener normalised, as one argument; the view stays.
  const before = await app.exec("return location.href");
  await click(app, "#markdown-document a[data-markdown-url]");
  await waitFor(() => opener.calls().length === 1, { what: "the opener called" });
  assert.deepEqual(opener.calls(), ["1:http://example.com/"]);
  assert.equal(await app.exec("return location.href"), before);

  // In-document links jump 18 px below the top; unknown names do nothing.
  assert.equal(await jumpOffset(app, 'a[data-markdown-fragment="tables"]', "#markdown-heading-4"), true);
  assert.equal(await jumpOffset(app, 'a[data-markdown-fragment="usage-1"]', "#markdown-heading-3"), true);
  await app.exec("document.getElementById('markdown-document').scrollTop = 0");
  for (const css of ['a[data-markdown-fragment="Usage"]', 'a[data-markdown-fragment="folder-tree"]']) {
    await click(app, css);
    await sleep(100);
    assert.equal(await app.exec("return document.getElementById('markdown-document').scrollTop"), 0, css);
  }
  // The footnote reference finds the note, not the heading named like its id.
  const noteId = await app.exec("return document.querySelector('.footnote-ref a').dataset.markdownFragment");
  assert.equal(noteId, "fn1");
  assert.equal(await jumpOffset(app, ".footnote-ref a", "li#fn1"), true);

  // The source and back: the preview's scroll is kept.
  await app.exec("document.getElementById('markdown-document').scrollTop = 300");
  await app.exec("document.querySelectorAll('.markdown-preview-button')[2].click()");
  await editorReady(app);
  assert.equal(await app.exec("return document.getElementById('markdown-preview').hidden"), true);
  assert.equal(await app.exec("return document.activeElement.closest('.editor-area') !== null"), true, "the focus back in the editor");
  await app.exec("document.querySelectorAll('.markdown-preview-button')[2].click()");
  await waitForRender(app);
  await waitFor(() => app.exec("return document.getElementById('markdown-document').scrollTop === 300"), { what: "the preview scroll restored" });

  // The hostile document renders promptly with nothing live in it.
  await app.exec("window.hostileRan = false; return null");
  const started = Date.now();
  await clickTab(app, "<img src=x onerror=alert(1)>.md");
  await waitFor(() => app.exec("return document.getElementById('markdown-document').textContent.includes('window.hostileRan = true')"), { what: "the hostile document rendered" });
  const elapsed = Date.now() - started;
  assert.ok(elapsed < 5000, `rendered in ${elapsed} ms`);
  await sleep(500);
  const inert = await app.exec(`const d = document.getElementById('markdown-document');
    const all = [...d.querySelectorAll('*')];
    return {
      ran: window.hostileRan,
      scripts: d.querySelectorAll('script, iframe, object, embed, img').length,
      handlers: all.filter((e) => [...e.attributes].some((a) => a.name.startsWith('on'))).length,
      hrefs: d.querySelectorAll('a[href], [href], [src]').length,
      looseSvg: [...d.querySelectorAll('svg')].filter((e) => !e.closest('.katex')).length,
      webLinks: d.querySelectorAll('a[data-markdown-url]').length,
      images: d.querySelectorAll('[data-markdown-image]').length,
      dialog: document.getElementById('markdown-image-dialog').open,
      title: document.title,
    }`);
  assert.deepEqual(
    { ...inert, title: undefined },
    { ran: false, scripts: 0, handlers: 0, hrefs: 0, looseSvg: 0, webLinks: 0, images: 0, dialog: false, title: undefined },
  );
  // Its in-page fragment stays inside the document.
  const kept = await app.exec(`const d = document.getElementById('markdown-document'); d.scrollTop = 40;
    d.querySelector('a[data-markdown-fragment="folder-tree"]').click(); return [d.scrollTop, document.getElementById('folder-tree')?.getBoundingClientRect().top ?? null]`);
  assert.equal(kept[0], 40, "the document did not move");
  assert.deepEqual(opener.calls(), ["1:http://example.com/"], "nothing else was opened");
});

const TASKS = [
  "# A",
  "### B",
  "## C",
  "#",
  "## Math $x^2$",
  "",
  "- [ ] one",
  "- [X] two",
  "",
  "> - [ ] quoted",
  "",
  "- outer",
  "  - [\u00a0] nested",
  "",
].join("\n");

// The offsets of the characters between the brackets.
const [ONE, TWO, QUOTED, NESTED] = ["[ ] one", "[X] two", "[ ] quoted", "[\u00a0] nested"].map((marker) => TASKS.indexOf(marker) + 1);

async function outlineRows(app) {
  return app.exec(`return [...document.querySelectorAll('#markdown-outline-items button.markdown-outline-link')].map((b) => ({
    text: b.textContent, target: b.getAttribute('aria-controls'), list: b.closest('ul').id, shown: b.closest('ul').checkVisibility(),
  }))`);
}

function boxes(app) {
  return app.exec("return [...document.querySelectorAll('#markdown-document input.task-list-item-checkbox')].map((b) => [Number(b.dataset.markdownTaskOffset), b.checked, b.disabled])");
}

async function expectSource(app, expected, what) {
  await waitFor(async () => (await editorText(app)) === expected, { what, timeoutMs: 5000 }).catch(async (error) => {
    throw new Error(`${error.message}: ${JSON.stringify(await editorText(app))}`);
  });
}

test("the contents tree folds and jumps; task boxes write one character as an undoable edit", async () => {
  const folders = makeUserFolders();
  const file = writeFile(folders, "normal/tasks.md", TASKS);
  const app = await openDocuments({ folders, args: [file] });
  await waitForRender(app);
  await editorReady(app);

  assert.deepEqual(await outlineRows(app), [
    { text: "A", target: "markdown-heading-1", list: "markdown-document-headings", shown: true },
    { text: "B", target: "markdown-heading-2", list: "markdown-children-2", shown: true },
    { text: "C", target: "markdown-heading-3", list: "markdown-children-2", shown: true },
    { text: "Math x2", target: "markdown-heading-5", list: "markdown-children-2", shown: true },
  ]);
  assert.equal(await app.exec("return document.querySelector('.markdown-outline-document-label span').textContent"), "tasks.md");
  assert.equal(await app.exec("return document.querySelectorAll('#markdown-document h1')[1].id"), "", "the empty heading gets no id");

  // Fold A; the fold outlives a re-render after a tick.
  await click(app, ".markdown-outline-toggle");
  assert.equal(await app.exec("return document.querySelector('.markdown-outline-toggle').getAttribute('aria-expanded')"), "false");
  assert.deepEqual(await boxes(app), [[ONE, false, false], [TWO, true, false], [QUOTED, false, false], [NESTED, false, false]]);
  for (const [offset] of await boxes(app)) assert.match(TASKS[offset], /[ X\u00a0]/);

  await app.exec("window.staleBox = document.querySelector('input[data-markdown-task-offset=\"' + arguments[0] + '\"]'); return null", ONE);
  await click(app, `input[data-markdown-task-offset="${ONE}"]`);
  const ticked = TASKS.slice(0, ONE) + "x" + TASKS.slice(ONE + 1);
  await expectSource(app, ticked, "the first box ticked in the source");
  await waitFor(async () => (await boxes(app))[0]?.[1] === true, { what: "the re-rendered box ticked" });
  assert.equal((await strip(app))[0].dirty, true, "the dirty dot shows");
  assert.equal(await app.exec("return document.activeElement.dataset.markdownTaskOffset"), String(ONE), "the focus back on the box");
  assert.equal(await app.exec("return document.querySelector('.markdown-outline-toggle').getAttribute('aria-expanded')"), "false", "A stays folded");
  assert.equal((await outlineRows(app))[1].shown, false);

  // A toggle of a box from an older render is dropped.
  await app.exec("window.staleBox.checked = false; window.staleBox.dispatchEvent(new Event('change')); return null");
  await sleep(200);
  assert.equal(await editorText(app), ticked);

  // Ctrl+Z with the focus in the preview restores the bracket and the box.
  await press(app, [KEY.ctrl], "z");
  await expectSource(app, TASKS, "the tick undone");
  await waitFor(async () => (await boxes(app))[0]?.[1] === false, { what: "the box unticked again" });
  await press(app, [KEY.ctrl], "y");
  await expectSource(app, ticked, "the tick redone");

  // A capital X unticks to a space; the quoted and nested boxes hit their own characters.
  let expected = ticked;
  for (const [offset, next] of [[TWO, " "], [QUOTED, "x"], [NESTED, "x"]]) {
    await waitFor(async () => (await boxes(app)).some(([at]) => at === offset), { what: `the box at ${offset}` });
    await click(app, `input[data-markdown-task-offset="${offset}"]`);
    expected = expected.slice(0, offset) + next + expected.slice(offset + 1);
    await expectSource(app, expected, `the box at ${offset} toggled`);
  }

  // The resizer: End in a 500 px preview gives 340; the width is stored.
  await app.exec("document.getElementById('markdown-preview').style.width = '500px'; return null");
  await app.exec("document.getElementById('markdown-outline-resizer').focus(); return null");
  await press(app, KEY.end);
  assert.equal(await app.exec("return document.getElementById('markdown-outline-resizer').getAttribute('aria-valuenow')"), "340");
  assert.equal(await app.exec("return localStorage.getItem('editor.markdownOutlineWidth')"), "340");
});

// A 2 by 2 PNG.
const PNG = Buffer.from("iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVR4nGP8z8DAwMDAxMDAwMDAAAANHQEDasKb6QAAAABJRU5ErkJggg==", "base64");

/// A loopback HTTPS server that answers each of `names` with the PNG, and the
/// paths it was asked for, in order.
async function imageServer(folders, names) {
  const server = path.join(folders.root, "server");
  fs.mkdirSync(server);
  const caFile = makeCertificates(server);
  const png = path.join(server, "a.png");
  fs.writeFileSync(png, PNG);
  const image = { file: png, headers: { "Content-Type": "image/png" } };
  fs.writeFileSync(path.join(server, "routes.json"), JSON.stringify(Object.fromEntries(names.map((name) => [`/${name}`, image]))));
  const port = await startServer(server);
  const requests = () => {
    const log = path.join(server, "requests.log");
    return fs.existsSync(log) ? fs.readFileSync(log, "utf8").split("\n").filter(Boolean) : [];
  };
  return { caFile, base: `https://127.0.0.1:${port}`, requests };
}

test("remote images load only after Yes, once per URL, and again after a tick without asking", async () => {
  const folders = makeUserFolders();
  const { caFile, base, requests } = await imageServer(folders, ["a.png", "b.png", "c.png"]);
  const first = writeFile(folders, "normal/first.md", `![one](${base}/a.png) ![again](${base}/a.png) ![third](${base}/a.png) ![two](${base}/b.png)\n\n- [ ] tick\n`);
  const second = writeFile(folders, "normal/second.md", `![other](${base}/c.png) ![local](./x.png)\n`);
  const app = await openDocuments({ folders, args: [second, first], env: { PAVIX_HTTP_CA_FILE: caFile } });
  await waitForRender(app);
  const dialogOpen = () => app.exec("return document.getElementById('markdown-image-dialog').open");
  const pictures = () => app.exec("return [...document.querySelectorAll('#markdown-document img')].map((i) => [i.alt, i.src.slice(0, 22)])");

  await waitFor(dialogOpen, { what: "the image question" });
  assert.deepEqual(requests(), [], "nothing is fetched before the answer");
  await click(app, "#markdown-image-yes");
  await waitFor(async () => (await pictures()).length === 4, { what: "the four pictures" });
  assert.deepEqual(await pictures(), [["one", "data:image/png;base64,"], ["again", "data:image/png;base64,"], ["third", "data:image/png;base64,"], ["two", "data:image/png;base64,"]]);
  assert.deepEqual(requests().sort(), ["/a.png", "/b.png"], "one download for the URL used three times");

  // A tick re-renders and fetches again without asking.
  await click(app, "input[data-markdown-task-offset]");
  await waitFor(async () => requests().length === 4, { what: "the pictures fetched again" });
  assert.equal(await dialogOpen(), false);
  await waitFor(async () => (await pictures()).length === 4, { what: "the pictures placed again" });

  // The other tab asks; Escape is No and nothing is fetched; coming back asks nothing.
  await clickTab(app, "second.md");
  await waitFor(dialogOpen, { what: "the question for the second tab" });
  await press(app, KEY.escape);
  await waitFor(async () => !(await dialogOpen()), { what: "the question answered" });
  await clickTab(app, "first.md");
  await waitForRender(app);
  await clickTab(app, "second.md");
  await waitForRender(app);
  await sleep(300);
  assert.equal(await dialogOpen(), false, "not asked again after No");
  assert.deepEqual(await pictures(), []);
  assert.equal(await app.exec("return document.querySelector('[data-markdown-image]').textContent"), "other");
  assert.equal(requests().includes("/c.png"), false);
});

test("the image question is asked again after Save As, and a refresh closes it unanswered", async () => {
  const folders = makeUserFolders();
  const { caFile, base, requests } = await imageServer(folders, ["a.png"]);
  const pics = writeFile(folders, "normal/pics.md", `![one](${base}/a.png)\n\n- [ ] tick\n`);
  const later = writeFile(folders, "normal/later.txt", "later\n");
  const copy = path.join(folders.work, "normal", "copy.md");
  const env = { PAVIX_HTTP_CA_FILE: caFile, PAVIX_DIALOG_SCRIPT: writeDialogScript(folders, { save: [copy] }) };
  const app = await openDocuments({ folders, args: [pics], env });
  const dialogOpen = () => app.exec("return document.getElementById('markdown-image-dialog').open");
  const pictures = () => app.exec("return document.querySelectorAll('#markdown-document img').length");
  await waitFor(dialogOpen, { what: "the image question" });

  // A file handed over by a second launch takes the tab: the question goes unanswered.
  const second = await runPavix({ folders, args: [later], env: appEnvironment(folders, env) });
  assert.equal(second.code, 0, second.stderr);
  await waitFor(async () => (await activeName(app)) === "later.txt", { what: "the handed-over file active" });
  await waitFor(async () => !(await dialogOpen()), { what: "the question closed" });
  assert.equal(await app.exec("return document.getElementById('markdown-preview').hidden"), true);
  assert.deepEqual(requests(), []);

  // Back on the tab it is asked again, since it was never answered.
  await clickTab(app, "pics.md");
  await waitFor(dialogOpen, { what: "the question again on return" });
  await click(app, "#markdown-image-yes");
  await waitFor(async () => (await pictures()) === 1, { what: "the picture after Yes" });
  assert.deepEqual(requests(), ["/a.png"]);

  // Save As under another path: the next render asks again, and No leaves the description.
  await click(app, "#save-file-as");
  await waitForNames(app, ["copy.md", "later.txt"]);
  assert.equal(fs.readFileSync(copy, "utf8"), fs.readFileSync(pics, "utf8"));
  await click(app, "input[data-markdown-task-offset]");
  await waitFor(dialogOpen, { what: "the question after Save As" });
  await click(app, "#markdown-image-no");
  await waitFor(async () => !(await dialogOpen()), { what: "the question answered No" });
  await waitFor(() => app.exec("return document.querySelector('#markdown-document input[data-markdown-task-offset]')?.checked === true"), { what: "the ticked box rendered" });
  assert.equal(await pictures(), 0);
  assert.equal(await app.exec("return document.querySelector('[data-markdown-image]').textContent"), "one");
  assert.deepEqual(requests(), ["/a.png"], "nothing fetched after No");
});

// The guide's sections in each language, the underlined heading of its first example among them.
const SECTIONS = {
  en: ["Headings and paragraphs", "Underlined heading", "Line breaks and blank lines", "Emphasis and inline code", "Lists", "Checkboxes", "Quotes and horizontal rules", "Code blocks", "Links and images", "In-document links", "Tables", "Footnotes", "Definition lists", "Superscript and subscript", "Math", "Literal punctuation and escaping", "HTML tags"],
  ja: ["見出しと段落", "下線の見出し", "改行と空行", "強調とインラインコード", "リスト", "チェックボックス", "引用と水平線", "コードブロック", "リンクと画像", "文書内リンク", "表", "脚注", "定義リスト", "上付き文字と下付き文字", "数式", "記号の表示とエスケープ", "HTML タグ"],
};

test("the theme button opens the preview's own panel, and the guide opens after its markdown tab", async () => {
  const folders = makeUserFolders();
  const doc = writeFile(folders, "normal/doc.md", "# Doc\n\n- [ ] box\n");
  const plain = writeFile(folders, "normal/plain.txt", "text\n");
  const app = await openDocuments({ folders, args: [doc, plain] });
  await editorReady(app);
  const buttonRole = () => app.exec("const b = document.getElementById('syntax-theme-button'); return [b.hasAttribute('data-markdown-preview-theme'), b.getAttribute('aria-label')]");
  assert.deepEqual(await buttonRole(), [false, "Syntax theme"]);
  await clickTab(app, "doc.md");
  await waitForRender(app);
  assert.deepEqual(await buttonRole(), [true, "Markdown preview settings"]);
  const properties = await app.exec("const s = document.getElementById('markdown-preview').style; return [...s].filter((n) => n.startsWith('--md-'))");
  assert.equal(properties.length, 17);

  await click(app, "#syntax-theme-button");
  await waitFor(() => app.exec("const p = document.getElementById('markdown-theme-panel'); return !!p && !p.hidden"), { what: "the preview theme panel" });
  assert.equal(await app.exec("return document.getElementById('syntax-theme-panel').hidden"), true, "not the syntax theme's panel");
  const fontSize = () => app.exec("return document.getElementById('markdown-preview').style.getPropertyValue('--md-preview-font-size')");
  assert.equal(await fontSize(), "14.4px");
  await click(app, '[data-md-section="preview"] [data-md-field="fontSize"] button:last-of-type');
  assert.equal(await fontSize(), "15.4px");
  assert.equal(JSON.parse(await app.exec("return localStorage.getItem('editor.markdownPreviewTheme')")).preview.fontSize, 15.4);
  const rendered = await app.exec("return getComputedStyle(document.getElementById('markdown-document')).fontSize");
  assert.equal(rendered, "15.4px");

  // A colour typed in a text field is taken when valid, upper-cased; anything
  // else reverts both inputs to the colour before.
  const textRow = '[data-md-section="preview"] [data-md-field="text"]';
  const colourState = () => app.exec(`const row = document.querySelector(arguments[0]);
    return [row.querySelector('input[type=color]').value, row.querySelector('input[type=text]').value,
      JSON.parse(localStorage.getItem('editor.markdownPreviewTheme')).preview.text,
      document.getElementById('markdown-preview').style.getPropertyValue('--md-preview-text')]`, textRow);
  for (const [typed, expected] of [["red", "#E4E2E2"], ["#12ab34", "#12AB34"], ["#abc", "#12AB34"], ["#12ab3g", "#12AB34"]]) {
    await app.exec("const field = document.querySelector(arguments[0] + ' input[type=text]'); field.value = ''; field.focus(); return null", textRow);
    await app.session.elementSendKeys(await element(app, `${textRow} input[type=text]`), typed + KEY.enter);
    await waitFor(async () => (await colourState())[1] === expected, { what: `the field after ${typed}` });
    assert.deepEqual(await colourState(), [expected.toLowerCase(), expected, expected, expected], typed);
  }
  await press(app, KEY.escape);
  assert.equal(await app.exec("return document.getElementById('markdown-theme-panel').hidden"), true);
  assert.equal(await app.exec("return document.activeElement.id"), "syntax-theme-button");

  // The guide: inserted after its markdown tab, boxes disabled, its own counts.
  await click(app, "#syntax-check-button");
  await waitFor(async () => (await strip(app)).map((tab) => tab.name).join() === "doc.md,Markdown syntax,plain.txt", { what: "the guide after doc.md" });
  await waitFor(() => app.exec("return document.getElementById('markdown-document').textContent.includes('Headings and paragraphs')"), { what: "the English guide" });
  const guide = await app.exec(`const d = document.getElementById('markdown-document');
    return {
      sections: [...d.querySelectorAll('h2')].map((h) => h.textContent),
      enabledBoxes: d.querySelectorAll('input[type=checkbox]:not(:disabled)').length,
      boxes: d.querySelectorAll('input[type=checkbox]').length,
      button: [document.getElementById('syntax-check-button').dataset.action, document.getElementById('syntax-check-button').getAttribute('aria-disabled')],
      count: document.getElementById('document-count').textContent,
      tablesLink: !!d.querySelector('a[data-markdown-fragment="tables"]'),
    }`);
  assert.deepEqual(guide.sections, SECTIONS.en);
  assert.equal(guide.enabledBoxes, 0);
  assert.ok(guide.boxes >= 5, `${guide.boxes} boxes`);
  assert.deepEqual(guide.button, ["unavailable", "true"]);
  assert.doesNotMatch(guide.count, /^1 /, guide.count);
  assert.equal(guide.tablesLink, true);
  for (const [fragment, heading] of [["tables", "Tables"], ["日本語-見出し", "日本語 見出し"], ["setup-windows", "Setup (Windows)"]]) {
    await app.exec("document.getElementById('markdown-document').scrollTop = 0; return null");
    await app.exec("[...document.querySelectorAll('#markdown-document a[data-markdown-fragment]')].find((a) => decodeURIComponent(a.dataset.markdownFragment) === arguments[0]).click(); return null", fragment);
    const top = await app.exec(`const d = document.getElementById('markdown-document');
      const h = [...d.querySelectorAll('h2, h3, h4')].find((e) => e.textContent === arguments[0]);
      return h.getBoundingClientRect().top - d.getBoundingClientRect().top`, heading);
    assert.ok(Math.abs(top - 18) < 1, `${fragment}: ${top}`);
  }

  // A change of language swaps the text in the same tab; its links still work.
  const guideId = (await strip(app)).find((tab) => tab.active).id;
  const sections = () => app.exec("return [...document.querySelectorAll('#markdown-document h2')].map((h) => h.textContent)");
  await app.exec(`document.querySelector('#language-menu button[data-language="ja"]').click(); return null`);
  await waitFor(async () => (await sections())[0] === SECTIONS.ja[0], { what: "the Japanese guide" });
  assert.deepEqual(await sections(), SECTIONS.ja);
  assert.equal((await strip(app)).find((tab) => tab.active).id, guideId, "the same tab");
  await app.exec("document.getElementById('markdown-document').scrollTop = 0; [...document.querySelectorAll('#markdown-document a[data-markdown-fragment]')].find((a) => decodeURIComponent(a.dataset.markdownFragment) === '表').click(); return null");
  assert.ok(Math.abs(await app.exec("const d = document.getElementById('markdown-document'); return [...d.querySelectorAll('h2')].find((h) => h.textContent === '表').getBoundingClientRect().top - d.getBoundingClientRect().top") - 18) < 1, "the Japanese link to its tables");
  await app.exec(`document.querySelector('#language-menu button[data-language="en"]').click(); return null`);
  await waitFor(async () => (await sections())[0] === SECTIONS.en[0], { what: "the English guide again" });

  // Opening it again from the markdown tab reuses the same guide tab.
  await clickTab(app, "doc.md");
  await waitFor(() => app.exec("return document.getElementById('syntax-check-button').dataset.action === 'markdown-guide'"), { what: "doc.md active" });
  await click(app, "#syntax-check-button");
  await waitFor(async () => (await strip(app)).find((tab) => tab.active)?.name === "Markdown syntax", { what: "the guide active again" });
  assert.equal((await strip(app)).length, 3);
});
