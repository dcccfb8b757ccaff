// Page scripts shared by the opening benchmark and its profile: an open by
// the toolbar's button timed to the first coloured paint, the floor of an
// open, and the wait for the page's start to settle.
import { waitFor } from "../../tests/e2e/harness.mjs";

/// JavaScript of about `size` bytes, so the colouring has work to do.
export function javascriptSource(size) {
  const lines = [];
  let length = 0;
  for (let i = 0; length < size; i++) {
    const line = `function step${i}(value, factor) { const next = value * factor + ${i}; return "item-" + next; } // row ${i}\n`;
    lines.push(line);
    length += line.length;
  }
  return lines.join("").slice(0, size - 1) + "\n";
}

// In the page: opens the next scripted file; the milestones land in
// window.__benchOpen, which the run polls (one long call would outlast the
// driver's request time-out while the page is busy).
export const openScript = `
  const [light] = arguments;
  window.__benchOpen = null;
  const done = (value) => { window.__benchOpen = value; };
  const t0 = performance.now();
  const marks = { question: 0 };
  let answeredAt = 0;
  const modal = document.getElementById('large-file-modal');
  const tabCount = document.querySelectorAll('#tab-list [role="tab"]').length;
  const coloured = () => !!document.querySelector('#highlight-layer .syntax-line [class^="hljs"], .highlight-layer-view[data-active="true"] [class^="hljs"]');
  const ready = () => document.querySelectorAll('#tab-list [role="tab"]').length > tabCount
    && document.getElementById('editor-render-loader').dataset.visible !== 'true'
    && document.getElementById('editor').value.length > 0
    && (light || coloured());
  const frame = () => requestAnimationFrame(() => {
    const now = performance.now();
    if (!modal.hidden && !answeredAt) {
      marks.question = now - t0;
      answeredAt = now;
      document.getElementById('large-file-light').click();
    }
    if (!marks.tab && document.querySelectorAll('#tab-list [role="tab"]').length > tabCount) marks.tab = now - t0;
    // A task queued in a frame's callback runs once the frame's rendering is
    // done (as for the floor below): the page is then checked as painted,
    // after every callback of the frame has run. (A message of a channel
    // would do the same in a browser, but this engine may hand it over only
    // after later frames.)
    setTimeout(() => {
      if (!ready()) return frame();
      const waited = answeredAt ? answeredAt - t0 - marks.question : 0;
      done({ total: performance.now() - t0 - waited, tab: marks.tab - waited, light: document.querySelector('.editor-area').dataset.lightweightMode });
    }, 0);
  });
  document.getElementById('open-file').click();
  frame();
  return true;`;

/// Opens the next scripted file and waits for its first coloured paint.
export async function openNext(app, light) {
  await app.exec(openScript, light);
  const deadline = Date.now() + 15 * 60 * 1000;
  while (Date.now() < deadline) {
    await new Promise((resolve) => setTimeout(resolve, 200));
    try {
      const result = await app.exec("return window.__benchOpen");
      if (result) return result;
    } catch {
      // The page was busy for longer than one request may wait; ask again.
    }
  }
  return { failed: "no paint within 15 minutes" };
}

// read_file_text alone, then a bare text area's first layout of the text in
// the same view (to the frame after it): together the floor of an open. The
// bare text area sets its text as the editor's text area does (font, size,
// row height, no kerning or ligatures), since the engine lays out a generic
// monospace font with kerning and ligatures far more slowly. A light-mode
// open is set against the read alone: a bare text area holding 50 MiB takes
// minutes to lay out, past the driver's time-out.
export const readScript = `
  const [file, withLayout, done] = arguments;
  const start = performance.now();
  window.__PAVIX__.invoke('read_file_text', { path: file }).then((text) => {
    const read = performance.now() - start;
    if (!withLayout) return done({ time: read, layout: null, length: text.length });
    const area = document.createElement('textarea');
    area.wrap = 'off';
    area.style.cssText = 'position:fixed;inset:40px;z-index:1000;white-space:pre';
    const editor = getComputedStyle(document.getElementById('editor'));
    for (const name of ['font-family', 'font-size', 'font-weight', 'line-height', 'letter-spacing', 'tab-size', 'font-kerning', 'font-variant-ligatures', 'font-feature-settings', 'text-rendering']) {
      area.style.setProperty(name, editor.getPropertyValue(name));
    }
    document.body.append(area);
    const laid = performance.now();
    area.value = text;
    requestAnimationFrame(() => {
      setTimeout(() => { const layout = performance.now() - laid; area.remove(); done({ time: read, layout, length: text.length }); }, 0);
    });
  }, (e) => done({ failed: String(e) }));`;

/// Waits until the page has started and the work its start leaves running
/// (the session, the workspace, the checks) has settled: ten frames in a row
/// come within 50 ms of each other (or 5 s have passed). The first open after
/// the start and its floor are both taken from there.
export async function pageSettled(app) {
  await waitFor(() => app.exec("return document.documentElement.dataset.pageStarted === 'true'"), { timeoutMs: 60000, what: "the page start" });
  await app.execAsync(`
    const done = arguments[0];
    let quick = 0;
    let last = performance.now();
    const until = last + 5000;
    const frame = () => requestAnimationFrame(() => {
      const now = performance.now();
      quick = now - last < 50 ? quick + 1 : 0;
      last = now;
      if (quick >= 10 || now > until) done(true);
      else frame();
    });
    frame();`);
}

