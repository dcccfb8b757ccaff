// The markdown preview in the real application, each figure a ratio against a
// baseline of the same run:
// - first preview (module load included) and re-render, for the syntax guide
//   and for a generated 1 MiB document with about 1,000 math expressions,
//   against the same renderer built for node importing and rendering the text
//   to a string (first preview), or rendering it again (re-render);
// - twenty loopback images from "Yes" to the last placed, against
//   `curl --parallel --parallel-max 3` of the same URLs;
// - one 10 MiB image into the view, against `curl` of it.
// Then where the time of the 1 MiB document goes, timed step by step in the page.
// A figure is taken when its document is rendered and laid out.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import { fileURLToPath, pathToFileURL } from "node:url";
import { openDocuments, readManifest } from "../../tests/e2e/documents-support.mjs";
import { makeUserFolders, waitFor, writeDialogScript } from "../../tests/e2e/harness.mjs";
import { makeCertificates, startServer } from "../../tests/e2e/https-support.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..", "..");
const esbuild = (await import(path.join(root, "web", "node_modules", "esbuild", "lib", "main.js"))).default;
const build = path.resolve(process.env.PAVIX_BINARY, "..");
const ms = (value) => `${value.toFixed(1)} ms`;
const ratio = (value, base) => `${(value / base).toFixed(2)}x`;
const failures = [];

/// About 1 MiB of prose, lists, code and about 1,000 math expressions, with one task box first.
function bigDocument() {
  const parts = ["# Generated\n\n- [ ] tick\n"];
  let length = parts[0].length;
  for (let i = 0; length < 1024 * 1024; i++) {
    const block = i % 10 === 0
      ? `## Section ${i}\n\nThe value $x_{${i}}^2 + \\frac{${i}}{2}$ is computed below.\n\n\`\`\`js\nconst v${i} = ${i} * 2;\n\`\`\`\n\n`
      : `Paragraph ${i} with **bold**, *italic*, \`code\` and a [link](https://example.com/${i}). `.repeat(8) + (i % 2 === 0 ? "" : `Math $y_{${i}} = \\sqrt{${i}}$.`) + "\n\n";
    parts.push(block);
    length += block.length;
  }
  return parts.join("");
}

function png(width, height, random) {
  const raw = Buffer.alloc((width * 3 + 1) * height);
  for (let i = 0; i < raw.length; i++) raw[i] = i % (width * 3 + 1) === 0 ? 0 : random ? (Math.random() * 256) | 0 : (i * 7) & 255;
  const chunk = (type, body) => {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(body.length);
    const typed = Buffer.concat([Buffer.from(type, "latin1"), body]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(zlib.crc32 ? zlib.crc32(typed) : crc32(typed));
    return Buffer.concat([length, typed, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;
  header[9] = 2;
  const data = zlib.deflateSync(raw, { level: random ? 0 : 9 });
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", header), chunk("IDAT", data), chunk("IEND", Buffer.alloc(0))]);
}

function crc32(bytes) {
  let crc = ~0;
  for (const byte of bytes) {
    crc ^= byte;
    for (let k = 0; k < 8; k++) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
  }
  return ~crc >>> 0;
}

function timed(command, args) {
  const start = process.hrtime.bigint();
  execFileSync(command, args, { stdio: "ignore" });
  return Number(process.hrtime.bigint() - start) / 1e6;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[sorted.length >> 1];
}

// Baselines under node: the renderer built as web/editor/testing/load.mjs
// builds it; each first figure a fresh instance of the module, its import
// included and its build not.
const text = bigDocument();
const guide = fs.readFileSync(path.join(root, "web", "preview", "guide", "en.txt"), "utf8");
const nodeOut = fs.mkdtempSync(path.join(os.tmpdir(), "pavix-bench-renderer-"));
const rendererFile = path.join(nodeOut, "renderer.mjs");
await esbuild.build({
  entryPoints: [path.join(root, "web", "markdown", "renderer.ts")],
  bundle: true,
  format: "esm",
  platform: "node",
  target: "node20",
  outfile: rendererFile,
  logLevel: "silent",
});
const hljs = (await import(path.join(root, "web", "node_modules", "highlight.js", "lib", "common.js"))).default;
async function nodeFirst(source, instance) {
  const start = performance.now();
  const renderer = await import(`${pathToFileURL(rendererFile).href}?${instance}`);
  renderer.connectMarkdownPreview({ invoke: async () => null, highlighter: hljs, icon: () => null });
  renderer.renderMarkdown(source);
  return { time: performance.now() - start, renderer };
}
const bigFirst = await nodeFirst(text, "big");
const guideFirst = await nodeFirst(guide, "guide");
const nodeRender = (source) => median([0, 1, 2].map(() => {
  const start = performance.now();
  bigFirst.renderer.renderMarkdown(source);
  return performance.now() - start;
}));
const nodeBig = nodeRender(text);
const nodeGuide = nodeRender(guide);
fs.rmSync(nodeOut, { recursive: true, force: true });

// The image server: twenty small pictures and one of just under 10 MiB.
const folders = makeUserFolders("pavix-bench-markdown-");
const server = path.join(folders.root, "server");
fs.mkdirSync(server);
const caFile = makeCertificates(server);
const routes = {};
for (let i = 0; i < 20; i++) {
  const file = path.join(server, `p${i}.png`);
  fs.writeFileSync(file, png(64 + i, 64, false));
  routes[`/p${i}.png`] = { file, headers: { "Content-Type": "image/png" } };
}
const large = path.join(server, "large.png");
fs.writeFileSync(large, png(1800, 1900, true));
routes["/large.png"] = { file: large, headers: { "Content-Type": "image/png" } };
fs.writeFileSync(path.join(server, "routes.json"), JSON.stringify(routes));
const port = await startServer(server);
const base = `https://127.0.0.1:${port}`;

const big = path.join(folders.work, "big.md");
fs.writeFileSync(big, text);
const images = path.join(folders.work, "images.md");
fs.writeFileSync(images, Array.from({ length: 20 }, (_, i) => `![p${i}](${base}/p${i}.png)`).join("\n\n") + "\n");
const largeDoc = path.join(folders.work, "large.md");
fs.writeFileSync(largeDoc, `![large](${base}/large.png)\n`);
const plain = path.join(folders.work, "plain.txt");
fs.writeFileSync(plain, "plain\n");
const small = path.join(folders.work, "small.md");
fs.writeFileSync(small, "# Small\n");
const moduleFile = fs.readdirSync(path.join(build, "dist", "assets")).find((name) => /^markdown-preview-.*\.js$/.test(name));
const moduleUrl = `pavix://localhost/assets/${moduleFile}`;

/// Runs `body` in the page, which calls finish(value); polls for the value,
/// since a busy page holds a WebDriver call up. Gives {failed} after 3 minutes.
async function inPage(app, body, ...args) {
  await app.exec(`window.__bench = null; const finish = (value) => { window.__bench = value; }; ${body}; return true`, ...args);
  const deadline = Date.now() + 180000;
  while (Date.now() < deadline) {
    await new Promise((resolve) => setTimeout(resolve, 100));
    const result = await app.exec("return window.__bench").catch(() => null);
    if (result) return result;
  }
  return { failed: "no result within 3 minutes" };
}

// Page code: waits frame by frame until `ready()` holds, lays the document out
// and finishes with the time since t0; t0 is taken just before `start()`.
const untilRendered = (ready, start) => `
  const d = document.getElementById('markdown-document');
  const ready = () => !document.getElementById('markdown-preview').hidden && d.childElementCount > 0 && (${ready});
  const t0 = performance.now();
  const frame = () => requestAnimationFrame(() => {
    if (!ready()) return performance.now() - t0 > 170000 ? finish({ failed: 'not rendered' }) : frame();
    void d.scrollHeight;
    finish({ time: performance.now() - t0 });
  });
  ${start}; frame();`;

async function benchApp(args, { env = {}, folders = makeUserFolders("pavix-bench-markdown-"), tabs } = {}) {
  const app = await openDocuments({ folders, args, tabs, env: { NO_AT_BRIDGE: "1", ...env } });
  await app.session.setTimeouts(0, 300000, 300000);
  return app;
}

// Page code: timestamps in T when the preview empties its document (the
// refresh), sets the document's HTML (the render) and sets the outline's
// scroll (which lays the page out); unhook() removes the hooks.
const HOOKS = `
  const d = document.getElementById('markdown-document');
  const outline = document.getElementById('markdown-outline');
  const T = {};
  const now = () => performance.now();
  const hook = (element, name) => {
    const own = Object.getOwnPropertyDescriptor(Element.prototype, name);
    Object.defineProperty(element, name, { configurable: true, get() { return own.get.call(this); }, set(value) { T[name + 'In'] ??= now(); own.set.call(this, value); T[name + 'Out'] ??= now(); } });
  };
  hook(d, 'innerHTML');
  hook(outline, 'scrollTop');
  d.replaceChildren = function (...nodes) { T.clearIn ??= now(); Element.prototype.replaceChildren.apply(this, nodes); T.clearOut ??= now(); };
  // The first microtask checkpoint after a document with content is emptied:
  // where the code that refreshed (a tick's edit) has returned.
  const observer = new MutationObserver(() => { T.checkpoint ??= now(); });
  observer.observe(d, { childList: true });
  const unhook = () => { delete d.innerHTML; delete outline.scrollTop; delete d.replaceChildren; observer.disconnect(); };`;

/// Waits until the page is idle: five zero-delay timers in a row each run within 50 ms.
async function settled(app) {
  return inPage(app, `
    let calm = 0;
    const started = performance.now();
    const probe = () => {
      const at = performance.now();
      setTimeout(() => {
        calm = performance.now() - at < 50 ? calm + 1 : 0;
        if (calm >= 5) finish({ time: performance.now() - started });
        else probe();
      }, 0);
    };
    probe();`);
}

const figures = {};
function stage(name, value) {
  process.stderr.write(`bench: ${name} ${JSON.stringify(value)}\n`);
  if (value.failed) failures.push(`${name}: ${value.failed}`);
  figures[name] = value;
}

// The guide in a window whose first preview is the guide's, so that it loads
// the module: a session with its markdown tab in the background is restored,
// and that tab is switched to its source before it is ever shown.
{
  const guideFolders = makeUserFolders("pavix-bench-markdown-");
  const first = await benchApp([small, plain], { folders: guideFolders });
  await waitFor(() => readManifest(guideFolders)?.tabs.length === 2 && readManifest(guideFolders).activeTabId === readManifest(guideFolders).tabs[1].id, { what: "the session stored" });
  await first.stop();
  const app = await benchApp([], { folders: guideFolders, tabs: ["small.md", "plain.txt"] });
  try {
    await inPage(app, `
      document.querySelector('.markdown-preview-button').click();
      const wait = () => (document.getElementById('syntax-check-button').dataset.action === 'markdown-guide' ? finish({ time: 0 }) : setTimeout(wait, 20));
      wait();`);
    if (await app.exec("return !!document.querySelector('link[data-markdown-style]')")) failures.push("guide: the module was loaded before the guide was opened");
    await settled(app);
    stage("guide first", await inPage(app, untilRendered("d.textContent.includes('Headings and paragraphs')", "document.getElementById('syntax-check-button').click()")));
    await inPage(app, `
      [...document.querySelectorAll('#tab-list .tab-title')].find((t) => t.textContent === 'plain.txt').closest('[role=tab]').click();
      const wait = () => (document.getElementById('markdown-preview').hidden ? finish({ time: 0 }) : setTimeout(wait, 20));
      wait();`);
    await settled(app);
    stage("guide again", await inPage(app, untilRendered("d.textContent.includes('Headings and paragraphs')",
      "[...document.querySelectorAll('#tab-list .tab-title')].find((t) => t.textContent === 'Markdown syntax').closest('[role=tab]').click()")));
  } finally {
    await app.stop();
  }
}

// The 1 MiB document, then the images, in a second window.
const dialogs = writeDialogScript(folders, { open: [[big], [images], [largeDoc]] });
const app = await benchApp([plain], { env: { PAVIX_DIALOG_SCRIPT: dialogs, PAVIX_HTTP_CA_FILE: caFile } });
let parts = {};
try {
  await settled(app);
  // The first preview: from the open request to the refresh, the module's
  // load with the markdown to HTML, then the same steps as a tick's.
  stage("first", await inPage(app, `
    ${HOOKS}
    const t0 = now();
    const frame = () => requestAnimationFrame(() => {
      if (!T.scrollTopOut || d.childElementCount === 0) return now() - t0 > 170000 ? finish({ failed: 'not rendered' }) : frame();
      void d.scrollHeight;
      const laidOut = now();
      unhook();
      finish({ time: laidOut - t0, opening: T.clearIn - t0, loadAndHtml: T.innerHTMLIn - T.clearOut, parse: T.innerHTMLOut - T.innerHTMLIn,
        wiring: T.scrollTopIn - T.innerHTMLOut, layout: T.scrollTopOut - T.scrollTopIn, frame: laidOut - T.scrollTopOut });
    });
    document.getElementById('open-file').click();
    frame();`));

  // Ticks: the edit, the refresh and the render all run in the click (the
  // render's continuation runs at the checkpoint after the change listener),
  // then the next frame. The first tick is the figure; a second one shows
  // how much it varies.
  const tickOnce = () => inPage(app, `
    ${HOOKS}
    const old = d.firstElementChild;
    const box = d.querySelector('input[data-markdown-task-offset]');
    const t0 = now();
    box.click();
    const clicked = now();
    requestAnimationFrame(() => {
      void d.scrollHeight;
      const laidOut = now();
      unhook();
      if (d.firstElementChild === old || !T.scrollTopIn) return finish({ failed: 'not re-rendered in the click' });
      finish({ time: laidOut - t0, edit: T.clearIn - t0, remove: T.clearOut - T.clearIn, editAfter: T.checkpoint - T.clearOut, toHtml: T.innerHTMLIn - T.checkpoint, parse: T.innerHTMLOut - T.innerHTMLIn,
        wiring: T.scrollTopIn - T.innerHTMLOut, layout: T.scrollTopOut - T.scrollTopIn, rest: clicked - T.scrollTopOut, frame: laidOut - clicked });
    });`);

  // The opening's deferred work (the editor's and the session's) ends first.
  await settled(app);
  stage("tick", await tickOnce());
  await settled(app);
  stage("tick again", await tickOnce());

  // Where the time goes: the module's steps one by one on the same text.
  parts = await inPage(app, `
    const text = arguments[0];
    const d = document.getElementById('markdown-document');
    const time = (f) => { const t0 = performance.now(); f(); return performance.now() - t0; };
    const out = {};
    (async () => {
      let t0 = performance.now();
      await import(arguments[1] + '?fresh');
      out.moduleLoad = performance.now() - t0;
      const module = await import(arguments[1]);
      let html = '';
      out.toHtml = Math.min(time(() => { html = module.renderMarkdown(text); }), time(() => { html = module.renderMarkdown(text); }));
      const plainText = text.replace(/\\$/g, '');
      out.toHtmlWithoutMath = Math.min(time(() => module.renderMarkdown(plainText)), time(() => module.renderMarkdown(plainText)));
      out.parse = time(() => { document.createElement('article').innerHTML = html; });
      out.elements = d.getElementsByTagName('*').length;
      out.mathElements = [...d.querySelectorAll('.katex')].reduce((n, k) => n + 1 + k.getElementsByTagName('*').length, 0);
      d.replaceChildren();
      void d.scrollHeight;
      out.parseAndLayout = time(() => { d.innerHTML = html; void d.scrollHeight; });
      d.replaceChildren();
      void d.scrollHeight;
      d.innerHTML = html;
      void d.scrollHeight;
      d.replaceChildren();
      out.toHtmlAfterRemoval = time(() => module.renderMarkdown(text));
      out.toHtmlAgain = time(() => module.renderMarkdown(text));
      const withoutMath = module.renderMarkdown(plainText);
      out.parseAndLayoutWithoutMath = time(() => { d.innerHTML = withoutMath; void d.scrollHeight; });
      finish(out);
    })().catch((error) => finish({ failed: String(error) }));`, text, moduleUrl);
  stage("parts", parts);

  const placed = (count) => `
    const t0 = performance.now();
    let yesAt = 0;
    const frame = () => requestAnimationFrame(() => {
      const dialog = document.getElementById('markdown-image-dialog');
      if (!yesAt && dialog.open) { yesAt = performance.now(); document.getElementById('markdown-image-yes').click(); }
      const shown = [...document.querySelectorAll('#markdown-document img')].filter((i) => i.complete && i.naturalWidth > 0).length;
      if (yesAt && shown >= ${count}) finish({ time: performance.now() - yesAt });
      else if (performance.now() - t0 > 170000) finish({ failed: 'only ' + shown + ' pictures' });
      else frame();
    });
    document.getElementById('open-file').click(); frame();`;
  stage("twenty", await inPage(app, placed(20)));
  stage("large", await inPage(app, placed(1)));
} finally {
  await app.stop();
}

const urls = Array.from({ length: 20 }, (_, i) => `${base}/p${i}.png`);
const curlTwenty = median([0, 1, 2].map(() => timed("curl", ["-s", "--cacert", caFile, "--parallel", "--parallel-max", "3", ...urls.flatMap((url) => ["-o", "/dev/null", url])])));
const curlLarge = median([0, 1, 2].map(() => timed("curl", ["-s", "--cacert", caFile, "-o", "/dev/null", `${base}/large.png`])));

const line = (name, label, baseLabel, baseline) => {
  const value = figures[name]?.time;
  console.log(typeof value === "number" ? `${label}: ${ms(value)}, ${baseLabel} ${ms(baseline)}: ${ratio(value, baseline)}` : `${label}: did not finish (${figures[name]?.failed ?? "not run"})`);
};
const maths = (text.match(/\$[xy]_/g) ?? []).length;
line("guide first", "guide, first preview (module load included)", "node import and render", guideFirst.time);
line("guide again", "guide, rendered again on returning to its tab", "node render", nodeGuide);
line("first", `1 MiB with ${maths} math expressions, first preview (module load included)`, "node import and render", bigFirst.time);
line("tick", "1 MiB, re-render after a task box tick", "node render", nodeBig);
line("twenty", "twenty images from Yes to the last placed", "curl --parallel-max 3", curlTwenty);
line("large", `one ${(fs.statSync(large).size / 1048576).toFixed(2)} MiB image into the view`, "curl", curlLarge);

if (figures.tick?.time && figures["tick again"]?.time && parts.toHtml !== undefined) {
  const p = parts;
  const steps = (t) => {
    const share = (value) => `${ms(value)} ${((value / t.time) * 100).toFixed(0)}%`;
    return `${ms(t.time)}: the edit up to the refresh ${share(t.edit)}, removing the old document ${share(t.remove)}, the rest of the edit (the editor's redraw, in which reading its width lays out the text area holding the changed text) ${share(t.editAfter)}, markdown to HTML ${share(t.toHtml)}, HTML to elements ${share(t.parse)}, boxes, links and contents tree ${share(t.wiring)}, style and layout ${share(t.layout)}, the rest of the click ${share(t.rest)}, the next frame ${share(t.frame)}`;
  };
  console.log("where the time of the 1 MiB document goes:");
  const f = figures.first;
  const share = (value, total) => `${ms(value)} ${((value / total) * 100).toFixed(0)}%`;
  console.log(`  first preview ${ms(f.time)}: the open request to the refresh (file read, tab, editor) ${share(f.opening, f.time)}, the module's load and markdown to HTML ${share(f.loadAndHtml, f.time)} (a fresh import of the module alone ${ms(p.moduleLoad)}), HTML to elements ${share(f.parse, f.time)}, boxes, links and contents tree ${share(f.wiring, f.time)}, style and layout ${share(f.layout, f.time)}, to the next frame ${share(f.frame, f.time)}`);
  console.log(`  first tick ${steps(figures.tick)}`);
  console.log(`  second tick ${steps(figures["tick again"])}`);
  console.log(`  markdown to HTML alone: ${ms(p.toHtml)} (node ${ms(nodeBig)}: ${ratio(p.toHtml, nodeBig)}), of it math ${ms(p.toHtml - p.toHtmlWithoutMath)}; right after a laid-out document is removed ${ms(p.toHtmlAfterRemoval)}, then again ${ms(p.toHtmlAgain)}; HTML to elements alone ${ms(p.parse)}`);
  console.log(`  layout: ${p.elements} elements, ${p.mathElements} of them math; without the math the text parses and lays out in ${ms(p.parseAndLayoutWithoutMath)}, with it ${ms(p.parseAndLayout)}`);
}
if (failures.length) {
  console.log(`failed: ${failures.join("; ")}`);
  process.exitCode = 1;
}
