// The text area's own glyphs and the highlight layer's must line up to the
// pixel: a screenshot of each, drawn alone in black on white, must match.
import test from "node:test";
import assert from "node:assert/strict";
import { openEditorPage, settle } from "./testing/session.mjs";

const ISOLATE = `
  #line-number-stack, #line-highlight-layer, #editing-line-layer, #input-line-editor, #input-line-selection-surface,
  #input-line-whitespace-layer, #minimap, #minimap-open, #editor-horizontal-scrollbar, .indent-guide-layer { visibility: hidden !important; }
  .editor-area, .editor-pane { background: #fff !important; }
  .whitespace-marker { background: none !important; }
  #editor { caret-color: transparent !important; }
  #highlight-layer, #highlight-layer * { color: #000 !important; -webkit-text-fill-color: #000 !important; text-decoration: none !important; outline: none !important; background: none !important; box-shadow: none !important; }
`;
const TEXT_ONLY = `#highlight-layer { visibility: hidden !important; } #editor { -webkit-text-fill-color: #000 !important; color: #000 !important; }`;

const rows = [];
for (let i = 1; i <= 10_010; i++) {
  rows.push(i % 3 === 0 ? `Row **bold ${i}** and *em* 日本語テキスト\tx\ty` : i % 3 === 1 ? `- [link](http://x/${i}) \`code\` 中文 ${i}` : `# Heading ${i} with\ttabs\tand ｆｕｌｌ width`);
}
const text = rows.join("\n");

function addStyle(run, css) {
  return run((api, text) => {
    const style = document.createElement("style");
    style.textContent = text;
    document.head.append(style);
  }, css);
}

async function shot(page, clip) {
  return (await page.screenshot({ clip })).toString("base64");
}

test("the text area's glyphs and the highlight layer's match at row 10,000 at 105 %", async () => {
  const session = await openEditorPage({ width: 900, height: 500 });
  const { page, run } = session;
  try {
    await run((api, t) => api.open("/w/align.md", t), text);
    await run((api) => api.setView({ fontScale: 105 }));
    await settle(page, 400);
    await run(() => {
      const editor = document.getElementById("editor");
      editor.blur();
      const m = window.pavixEditorTest.editor.core.metrics.get();
      editor.scrollTop = m.paddingTop + 9_996 * m.lineHeight;
      editor.dispatchEvent(new Event("scroll"));
    });
    await settle(page, 200);
    const bold = await run(() => document.querySelectorAll("#highlight-layer .hljs-strong").length);
    assert.ok(bold > 0, "the fixture has bold tokens");
    const clip = await run(() => {
      const box = document.getElementById("editor").getBoundingClientRect();
      return { x: box.left, y: box.top, width: box.width - 20, height: box.height };
    });
    await addStyle(run, ISOLATE);
    await settle(page, 100);
    const layer = await shot(page, clip);
    await addStyle(run, TEXT_ONLY);
    await settle(page, 100);
    const area = await shot(page, clip);
    const result = await run(async (api, a, b) => {
      const load = async (data) => createImageBitmap(await (await fetch(`data:image/png;base64,${data}`)).blob());
      const [first, second] = await Promise.all([load(a), load(b)]);
      const pixels = (bitmap) => {
        const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
        const context = canvas.getContext("2d");
        context.drawImage(bitmap, 0, 0);
        return context.getImageData(0, 0, bitmap.width, bitmap.height).data;
      };
      const p = pixels(first);
      const q = pixels(second);
      let ink = 0;
      let different = 0;
      const where = {};
      // Glyph edges may shade a little differently; a glyph out of place leaves full-contrast pixels.
      const LIMIT = 128;
      for (let i = 0; i < p.length; i += 4) {
        if (p[i] < 128) ink++;
        if (Math.abs(p[i] - q[i]) > LIMIT || Math.abs(p[i + 1] - q[i + 1]) > LIMIT || Math.abs(p[i + 2] - q[i + 2]) > LIMIT) {
          different++;
          const y = Math.floor(i / 4 / first.width);
          const x = (i / 4) % first.width;
          where[y] = (where[y] ?? "") + x + ",";
        }
      }
      return { where, ink, different, total: p.length / 4, rowOnTop: Math.round(document.getElementById("editor").scrollTop) };
    }, layer, area);
    assert.ok(result.ink > 2000, `the screenshots hold text (${result.ink} dark pixels)`);
    assert.equal(result.different, 0, `pixels that differ: ${result.different} of ${result.total} ${JSON.stringify(result.where).slice(0, 300)}`);
  } finally {
    await session.close();
  }
});
