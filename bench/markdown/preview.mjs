// The markdown preview in the real application, each figure a ratio against a
// baseline of the same run:
// - first preview of a generated 1 MiB document with about 1,000 math
//   expressions, from the open request to the rendered document (module load
//   included), against importing the same renderer built for node and
//   rendering the text to a string;
// - the guide's first render (the module already loaded) and the 1 MiB
//   document's re-render after a task box tick, against the node renderer's
//   render of the same text;
// - twenty loopback images from "Yes" to the last placed, against
//   `curl --parallel --parallel-max 3` of the same URLs;
// - one 10 MiB image into the view, against `curl` of it.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import { fileURLToPath } from "node:url";
import { makeUserFolders, startApp, writeDialogScript } from "../../tests/e2e/harness.mjs";
import { makeCertificates, startServer } from "../../tests/e2e/https-support.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..", "..");
const { load } = await import(path.join(root, "web", "editor", "testing", "load.mjs"));
const ms = (value) => `${value.toFixed(1)} ms`;
const ratio = (value, base) => `${(value / base).toFixed(2)}x`;

/// About 1 MiB of prose, lists, code and about 1,000 math expressions, with one task box first.
function bigDocument() {
  const parts = ["# Generated\n\n- [ ] tick\n"];
  let length = parts[0].length;
  for (let i = 0; length < 1024 * 1024; i++) {
    const block = i % 10 === 0
      ? `## Section ${i}\n\nThe value $x_{${i}}^2 + \\frac{${i}}{2}$ is computed below.\n\n\`\`\`js\nconst v${i} = ${i} * 2;\n\`\`\`\n\n`
      : `Paragraph ${i} with **bold**, *italic*, \`code\` and a [link](https://example.com/${i}). `.repeat(8) + `Math $y_{${i}} = \\sqrt{${i}}$.\n\n`;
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

// Baselines under node.
const text = bigDocument();
const importStart = performance.now();
const renderer = await load("../markdown/renderer.ts");
const hljs = (await import(path.join(root, "web", "node_modules", "highlight.js", "lib", "common.js"))).default;
renderer.connectMarkdownPreview({ invoke: async () => null, highlighter: hljs, icon: () => null });
renderer.renderMarkdown(text);
const nodeFirst = performance.now() - importStart;
let start = performance.now();
renderer.renderMarkdown(text);
const nodeRender = performance.now() - start;
const guide = fs.readFileSync(path.join(root, "web", "preview", "guide", "en.txt"), "utf8");
start = performance.now();
renderer.renderMarkdown(guide);
const nodeGuide = performance.now() - start;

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

const dialogs = writeDialogScript(folders, { open: [[big], [images], [largeDoc]] });
const app = await startApp({ folders, args: [plain], env: { PAVIX_DIALOG_SCRIPT: dialogs, PAVIX_HTTP_CA_FILE: caFile, NO_AT_BRIDGE: "1" } });

// Runs `body` in the page and polls window.__bench until it holds a result.
async function inPage(body, ...args) {
  await app.exec(`window.__bench = null; const finish = (value) => { window.__bench = value; }; ${body}; return true`, ...args);
  const deadline = Date.now() + 120000;
  while (Date.now() < deadline) {
    await new Promise((resolve) => setTimeout(resolve, 50));
    const result = await app.exec("return window.__bench").catch(() => null);
    if (result) return result;
  }
  return { time: NaN, failed: "no result within 2 minutes" };
}

const waitRendered = `
  const t0 = performance.now();
  const rendered = () => !document.getElementById('markdown-preview').hidden && document.getElementById('markdown-document').childElementCount > 0;
  const frame = () => requestAnimationFrame(() => (rendered() ? finish({ time: performance.now() - t0 }) : frame()));`;

try {
  await app.session.setTimeouts(0, 300000, 300000);
  await new Promise((resolve) => setTimeout(resolve, 1500));
  const stage = (name, value) => process.stderr.write(`bench: ${name} ${JSON.stringify(value)}\n`);
  const first = await inPage(`${waitRendered}; document.getElementById('open-file').click(); frame();`);
  stage('first', first);
  const tick = await inPage(`
    const box = document.querySelector('#markdown-document input[data-markdown-task-offset]');
    const old = document.getElementById('markdown-document').firstElementChild;
    const t0 = performance.now();
    const frame = () => requestAnimationFrame(() => {
      const d = document.getElementById('markdown-document');
      if (d.childElementCount > 0 && d.firstElementChild !== old) finish({ time: performance.now() - t0 });
      else frame();
    });
    box.click(); frame();`);
  stage('tick', tick);
  const guideRender = await inPage(`${waitRendered.replace("rendered() ?", "rendered() && document.getElementById('markdown-document').textContent.includes('Headings') ?")}; document.getElementById('syntax-check-button').click(); frame();`);

  const placed = (count) => `
    const t0 = performance.now();
    let yesAt = 0;
    const frame = () => requestAnimationFrame(() => {
      const dialog = document.getElementById('markdown-image-dialog');
      if (!yesAt && dialog.open) { yesAt = performance.now(); document.getElementById('markdown-image-yes').click(); }
      const shown = [...document.querySelectorAll('#markdown-document img')].filter((i) => i.complete && i.naturalWidth > 0).length;
      if (yesAt && shown >= ${count}) finish({ time: performance.now() - yesAt });
      else if (performance.now() - t0 > 120000) finish({ failed: 'only ' + shown + ' pictures' });
      else frame();
    });
    document.getElementById('open-file').click(); frame();`;
  const twenty = await inPage(placed(20));
  const tenMiB = await inPage(placed(1));

  // Where the time goes: the module's render alone, into a detached element
  // and into the live document with its layout, for the 1 MiB text.
  const parts = await inPage(`
    const url = performance.getEntriesByType('resource').map((e) => e.name).find((n) => /markdown-preview-.*\\.js$/.test(n));
    import(url).then((module) => {
      const text = arguments[0];
      let t0 = performance.now();
      module.renderMarkdownPreview(text, document.createElement('article'), document.createElement('div'), new Set(), 'x');
      const detached = performance.now() - t0;
      const live = document.getElementById('markdown-document');
      t0 = performance.now();
      module.renderMarkdownPreview(text, live, document.createElement('div'), new Set(), 'x');
      void live.scrollHeight;
      finish({ detached, live: performance.now() - t0 });
    });`, text);
  stage('parts', parts);
  const urls = Array.from({ length: 20 }, (_, i) => `${base}/p${i}.png`);
  const curlTwenty = timed("curl", ["-s", "--cacert", caFile, "--parallel", "--parallel-max", "3", ...urls.flatMap((url) => ["-o", "/dev/null", url])]);
  const curlLarge = timed("curl", ["-s", "--cacert", caFile, "-o", "/dev/null", `${base}/large.png`]);

  console.log(`first preview of 1 MiB with ${(text.match(/\$[xy]_/g) ?? []).length} math expressions: ${ms(first.time)}, node import and render ${ms(nodeFirst)}: ${ratio(first.time, nodeFirst)}`);
  console.log(`re-render after a tick, 1 MiB: ${ms(tick.time)}, node render ${ms(nodeRender)}: ${ratio(tick.time, nodeRender)}`);
  console.log(`  of which the module's render: ${ms(parts.detached)} into a detached element, ${ms(parts.live)} into the document with its layout`);
  console.log(`guide, first render (module loaded): ${ms(guideRender.time)}, node render ${ms(nodeGuide)}: ${ratio(guideRender.time, nodeGuide)}`);
  console.log(`twenty images from Yes to the last placed: ${ms(twenty.time)}, curl --parallel-max 3 ${ms(curlTwenty)}: ${ratio(twenty.time, curlTwenty)}`);
  console.log(`one ${(fs.statSync(large).size / 1048576).toFixed(2)} MiB image into the view: ${ms(tenMiB.time)}, curl ${ms(curlLarge)}: ${ratio(tenMiB.time, curlLarge)}`);
} finally {
  await app.stop();
}
