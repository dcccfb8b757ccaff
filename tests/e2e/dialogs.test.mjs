// The page's dialogs answered by the scripted provider, as tests of later
// features use them.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { makeUserFolders, startApp, writeDialogScript } from "./harness.mjs";

test("open, save and message dialogs take the scripted answers in order and are logged", async () => {
  const folders = makeUserFolders();
  const script = writeDialogScript(folders, {
    open: ["/data/a.txt", ["/data/b.txt", "/data/c.txt"]],
    save: ["/data/saved.txt"],
    message: ["Yes"],
  });
  const log = path.join(folders.root, "dialogs.log");
  const app = await startApp({ folders, env: { PAVIX_DIALOG_SCRIPT: script, PAVIX_DIALOG_LOG: log } });

  assert.deepEqual(await app.invoke("dialog|open", { title: "Open" }), { ok: true, value: "/data/a.txt" });
  assert.deepEqual(await app.invoke("dialog|open", { multiple: true }), { ok: true, value: ["/data/b.txt", "/data/c.txt"] });
  assert.deepEqual(await app.invoke("dialog|open", {}), { ok: true, value: null }, "no answer left cancels");
  assert.deepEqual(await app.invoke("dialog|save", { defaultPath: "notes.txt" }), { ok: true, value: "/data/saved.txt" });
  assert.deepEqual(await app.invoke("dialog|message", { message: "Delete?", buttons: "YesNo" }), { ok: true, value: "Yes" });
  assert.deepEqual(await app.invoke("dialog|message", { message: "Discard?", buttons: "OkCancel" }), { ok: true, value: "Cancel" });

  const lines = fs.readFileSync(log, "utf8").trim().split("\n").map((line) => JSON.parse(line));
  assert.deepEqual(
    lines.map((line) => line.kind),
    ["open", "open", "open", "save", "message", "message"],
  );
  assert.equal(lines[4].request.message, "Delete?");
});
