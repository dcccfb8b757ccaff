// Framework commands are checked per window label.
import assert from "node:assert/strict";
import { test } from "node:test";
import { startApp, waitFor } from "./harness.mjs";

test("the capability by window label: tab-preview windows move but do not resize, unknown labels call nothing", async () => {
  const app = await startApp();

  assert.deepEqual(await app.invoke("window|set_size", { width: 500, height: 500 }), { ok: false, reason: "window|set_size not allowed for window main" });
  assert.deepEqual(await app.invoke("window|set_title", { title: "x" }), { ok: false, reason: "window|set_title not allowed for window main" });
  assert.deepEqual(await app.invoke("window|minimize"), { ok: false, reason: "window|minimize not allowed for window main" });
  assert.deepEqual(await app.invoke("window|scale_factor"), { ok: true, value: 1 });

  const created = await app.invoke("webview|create_webview_window", {
    label: "tab-preview-1",
    url: "tab-preview.html?label=a",
    width: 240,
    height: 80,
    decorations: false,
    alwaysOnTop: true,
    skipTaskbar: true,
    focus: false,
  });
  assert.deepEqual(created, { ok: true, value: null });
  assert.deepEqual(await app.invoke("webview|create_webview_window", { label: "tab-preview-1", url: "tab-preview.html" }), {
    ok: false,
    reason: "a window with the label tab-preview-1 already exists",
  });
  await app.switchToLabel("tab-preview-1");
  assert.deepEqual(await app.invoke("window|set_position", { x: 130, y: 150 }), { ok: true, value: null });
  const moved = await waitFor(async () => {
    const position = await app.invoke("window|outer_position");
    return position.ok && position.value.x === 130 && position.value.y === 150 ? position.value : null;
  }, { what: "the preview window at 130,150" });
  assert.deepEqual(moved, { x: 130, y: 150 });
  assert.deepEqual(await app.invoke("window|set_ignore_cursor_events", { ignore: true }), { ok: true, value: null });
  assert.deepEqual(await app.invoke("window|set_size", { width: 10, height: 10 }), { ok: false, reason: "window|set_size not allowed for window tab-preview-1" });
  assert.deepEqual(await app.invoke("window|inner_size"), { ok: true, value: { width: 240, height: 80 } });
  assert.deepEqual(await app.invoke("window|get_all_windows"), { ok: true, value: ["main", "tab-preview-1"] });

  // A label that matches no pattern may call no framework command, but
  // every window may call the program's own commands.
  await app.switchToLabel("main");
  assert.deepEqual(await app.invoke("webview|create_webview_window", { label: "stray", url: "index.html" }), { ok: true, value: null });
  await app.switchToLabel("stray");
  assert.deepEqual(await app.invoke("app|version"), { ok: false, reason: "app|version not allowed for window stray" });
  assert.deepEqual(await app.invoke("event|listen", { event: "x" }), { ok: false, reason: "event|listen not allowed for window stray" });
  assert.deepEqual(await app.invoke("initial_file_paths"), { ok: true, value: [] });

  // The preview closes itself; the call is made after the script has
  // answered, since the page may be gone before an answer could arrive.
  await app.switchToLabel("tab-preview-1");
  await app.exec(`setTimeout(() => window.__PAVIX__.invoke("window|close"), 300); return true;`);
  await app.switchToLabel("main");
  await waitFor(async () => {
    const all = await app.invoke("window|get_all_windows");
    return all.ok && !all.value.includes("tab-preview-1");
  }, { what: "the preview to close" });
});
