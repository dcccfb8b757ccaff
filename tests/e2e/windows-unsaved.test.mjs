// Unsaved text in torn-off windows, which keep no session of their own, is
// never lost: closing such a window hands its dirty tabs to main, and after a
// kill or with main gone, the next start brings them back in main.
import assert from "node:assert/strict";
import { test } from "node:test";
import { makeUserFolders, sleep, waitFor, xdotool } from "./harness.mjs";
import { click, editorText, expectText, names, openDocuments, strip, type, waitForNames, writeFile } from "./documents-support.mjs";
import { tearOff, windowLabels } from "./windows-support.mjs";

/// Main with a.txt and b.txt, b.txt torn off with text typed in both windows.
async function tornOffDirty(folders) {
  const a = writeFile(folders, "a.txt", "alpha\n");
  const b = writeFile(folders, "b.txt", "beta\n");
  const app = await openDocuments({ folders, args: [a, b] });
  await type(app, "1");
  await expectText(app, "beta\n1");
  const label = await tearOff(app, "b.txt");
  await type(app, "2");
  await expectText(app, "beta\n12");
  return { app, label };
}

async function ended(pid) {
  await waitFor(
    () => {
      try {
        process.kill(pid, 0);
        return false;
      } catch {
        return true;
      }
    },
    { what: "the application to end" },
  );
}

test("after a kill, the next start brings a torn-off window's unsaved tab back in main", async () => {
  const folders = makeUserFolders();
  let { app } = await tornOffDirty(folders);
  await sleep(1000);
  const pid = await app.pid();
  process.kill(pid, "SIGKILL");
  await ended(pid);
  await app.stop();

  app = await openDocuments({ folders, tabs: ["a.txt", "b.txt"] });
  const b = (await strip(app)).find((tab) => tab.name === "b.txt");
  assert.equal(b.dirty, true);
  await click(app, `#tab-list [data-tab-id="${b.id}"]`);
  await expectText(app, "beta\n12");

  // Taken in once: another start shows it once, from main's own session.
  await sleep(800);
  await app.stop();
  app = await openDocuments({ folders, tabs: ["a.txt", "b.txt"] });
  await sleep(500);
  assert.deepEqual(await names(app), ["a.txt", "b.txt"]);
});

test("closing a torn-off window hands its unsaved tabs to main", async () => {
  const folders = makeUserFolders();
  const { app, label } = await tornOffDirty(folders);
  const [id] = await waitFor(async () => {
    const ids = await app.windowIds("b.txt");
    return ids.length === 1 ? ids : null;
  }, { what: "the torn-off window" });
  await xdotool("windowactivate", "--sync", id, "key", "--clearmodifiers", "alt+F4");
  await app.switchToLabel("main");
  await waitFor(async () => !(await windowLabels(app)).includes(label), { what: "the torn-off window closed" });
  await waitForNames(app, ["a.txt", "b.txt"]);
  assert.equal((await strip(app)).find((tab) => tab.name === "b.txt").dirty, true);
  await expectText(app, "beta\n12");
});

test("with main gone, closing the last torn-off window keeps its unsaved tab for the next start", async () => {
  const folders = makeUserFolders();
  const a = writeFile(folders, "a.txt", "alpha\n");
  let app = await openDocuments({ folders, args: [a] });
  await type(app, "!");
  await expectText(app, "alpha\n!");
  const label = await tearOff(app, "a.txt");
  await waitFor(async () => JSON.stringify(await windowLabels(app)) === JSON.stringify([label]), { what: "main closed" });
  await sleep(600);
  const [id] = await waitFor(async () => {
    const ids = await app.windowIds("a.txt");
    return ids.length === 1 ? ids : null;
  }, { what: "the torn-off window" });
  const pid = await app.pid();
  await xdotool("windowactivate", "--sync", id, "key", "--clearmodifiers", "alt+F4");
  await ended(pid);
  await app.stop();

  app = await openDocuments({ folders, tabs: ["a.txt"] });
  assert.equal((await strip(app))[0].dirty, true);
  await waitFor(async () => (await editorText(app)) === "alpha\n!", { what: "the unsaved text back" });
});
