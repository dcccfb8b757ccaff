// Files dropped on a window reach its page as events with their paths and
// never navigate the web view.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { dragFiles, makeUserFolders, startApp, waitFor, windowGeometry } from "./harness.mjs";

test("a dropped file gives drag-enter and drag-drop with its path and does not navigate", async () => {
  const folders = makeUserFolders();
  const file = path.join(folders.work, "dropped.txt");
  fs.writeFileSync(file, "dropped\n");
  const app = await startApp({ folders });
  for (const event of ["drag-enter", "drag-drop", "drag-leave"]) await app.record(event);
  await app.exec("window.__marker = 'still here'");

  const [id] = await waitFor(async () => {
    const ids = await app.windowIds("Pavix");
    return ids.length === 1 ? ids : null;
  }, { what: "the main window" });
  const geometry = await windowGeometry(id);
  await dragFiles([file], { x: geometry.x + 400, y: geometry.y + 300 });

  const drops = await waitFor(async () => {
    const seen = await app.recorded("drag-drop");
    return seen.length ? seen : null;
  }, { what: "drag-drop" });
  assert.equal(drops.length, 1);
  assert.deepEqual(drops[0].paths, [file]);
  assert.equal(typeof drops[0].position.x, "number");
  assert.deepEqual((await app.recorded("drag-enter"))[0].paths, [file]);
  assert.deepEqual(await app.recorded("drag-leave"), [], "a drop is not a leave");
  assert.equal(await app.exec("return location.href"), "pavix://localhost/index.html");
  assert.equal(await app.exec("return window.__marker"), "still here");
});
