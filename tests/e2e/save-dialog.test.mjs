// The native save dialog in the real application: shown for the calling
// window, prefilled from the document's path, answered by a user typing.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { makeUserFolders, startApp, waitFor, xdotool } from "./harness.mjs";

// Starts choose_save_path from the page and leaves its answer in window.__saveAnswer.
async function askForSavePath(app, defaultPath) {
  await app.exec(
    `window.__saveAnswer = undefined;
     window.__PAVIX__.invoke("choose_save_path", { defaultPath: arguments[0] })
       .then((value) => { window.__saveAnswer = { ok: true, value }; },
             (reason) => { window.__saveAnswer = { ok: false, reason }; });`,
    defaultPath,
  );
}

// The X11 window of the save dialog, which carries the chooser's own title;
// `other` is a dialog window already answered, which is never taken for a new one.
async function dialogWindow(app, other = null) {
  const pid = await app.pid();
  return waitFor(
    async () => {
      try {
        // --all: the process and the title (xdotool matches either by default, which finds the main window).
        const { stdout } = await xdotool("search", "--all", "--onlyvisible", "--pid", String(pid), "--name", "^Save File$");
        return stdout.split(/\s+/).filter((id) => id && id !== other)[0] ?? null;
      } catch {
        return null;
      }
    },
    { timeoutMs: 15000, what: "the save dialog" },
  );
}

test("the save dialog proposes the document's name in its folder and answers the typed path or null", async () => {
  const folders = makeUserFolders();
  const documents = path.join(folders.work, "documents");
  fs.mkdirSync(documents);
  const app = await startApp({ folders });
  await askForSavePath(app, path.join(documents, "draft.md"));
  const dialog = await dialogWindow(app);
  await xdotool("windowactivate", "--sync", dialog);
  // The name field holds the proposed name; replace it and accept.
  await xdotool("key", "--clearmodifiers", "ctrl+a");
  await xdotool("type", "--delay", "20", "chosen.md");
  await xdotool("key", "Return");
  const answer = await waitFor(() => app.exec("return window.__saveAnswer ?? null"), { timeoutMs: 15000, what: "the answer" });
  assert.deepEqual(answer, { ok: true, value: path.join(documents, "chosen.md") });

  // Escape cancels: the page receives null.
  await askForSavePath(app, "untitled.txt");
  const second = await dialogWindow(app, dialog);
  await xdotool("windowactivate", "--sync", second);
  await xdotool("key", "Escape");
  const cancelled = await waitFor(() => app.exec("return window.__saveAnswer ?? null"), { timeoutMs: 15000, what: "the cancel" });
  assert.deepEqual(cancelled, { ok: true, value: null });
});
