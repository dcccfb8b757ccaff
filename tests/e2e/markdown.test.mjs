// The markdown preview in the real application: rendering, links through the
// back end's opener, a hostile document kept inert, task boxes written back as
// edits, and remote images only after the question is answered.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { click, clickTab, editorReady, editorText, KEY, openDocuments, press, strip, writeFile } from "./documents-support.mjs";
import { makeUserFolders, sleep, waitFor } from "./harness.mjs";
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
