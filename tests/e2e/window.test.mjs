// The window "main" as configured: title, inner size, minimum size.
import assert from "node:assert/strict";
import { test } from "node:test";
import { startApp, waitFor, windowGeometry, xdotool } from "./harness.mjs";

test("the main window: title Pavix, 1000x720 inner size, no smaller than 420x420", async () => {
  const app = await startApp();

  assert.equal(await app.session.getTitle(), "Pavix");
  const [id] = await waitFor(async () => {
    const ids = await app.windowIds("Pavix");
    return ids.length === 1 ? ids : null;
  }, { what: "one window titled Pavix" });
  const geometry = await windowGeometry(id);
  assert.equal(geometry.width, 1000);
  assert.equal(geometry.height, 720);
  assert.deepEqual(await app.invoke("window|inner_size"), { ok: true, value: { width: 1000, height: 720 } });

  await xdotool("windowsize", id, "200", "150");
  const shrunk = await waitFor(async () => {
    const now = await windowGeometry(id);
    return now.width !== 1000 || now.height !== 720 ? now : null;
  }, { what: "the resize", timeoutMs: 5000 });
  assert.equal(shrunk.width, 420);
  assert.equal(shrunk.height, 420);

  // The page hears about the resize.
  await app.record("window-resized");
  await xdotool("windowsize", id, "800", "600");
  const events = await waitFor(async () => {
    const seen = await app.recorded("window-resized");
    return seen.some((size) => size.width === 800 && size.height === 600) ? seen : null;
  }, { what: "window-resized 800x600" });
  assert.ok(events.length >= 1);

  // And about moves, in physical outer coordinates.
  await app.record("window-moved");
  await xdotool("windowmove", id, "210", "160");
  const moves = await waitFor(async () => {
    const seen = await app.recorded("window-moved");
    return seen.length ? seen : null;
  }, { what: "window-moved" });
  const last = moves[moves.length - 1];
  assert.deepEqual(await app.invoke("window|outer_position"), { ok: true, value: last });
});
