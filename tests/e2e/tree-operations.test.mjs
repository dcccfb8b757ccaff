// The folder context menu and its file operations in the real application:
// the name dialog, refusals shown as the back end words them, the delete
// question, released tabs, the opener and the clipboard.
import test from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { makeUserFolders, sleep, waitFor } from "./harness.mjs";
import { KEY, alertText, click, editorReady, clickTab, ctrl, editorText, noAlert, press, strip, type, waitForNames } from "./documents-support.mjs";
import { chooseAction, contextMenu, dialogLog, openWorkspace, pathEntry, pathEntryShown, shownPathEntry, rightClickRow, rowNames, typeName, waitForRows } from "./tree-support.mjs";

async function expectNoDialog(app) {
  await waitFor(async () => !(await pathEntryShown(app)), { what: "the name dialog closed" });
}

test("the context menu creates, renames, deletes, reveals and copies, and reports refusals", async (t) => {
  const folders = makeUserFolders();
  const opened = path.join(folders.root, "opener.log");
  const opener = path.join(folders.root, "opener.sh");
  fs.writeFileSync(opener, `#!/bin/sh\nprintf '%s\\n' "$@" >> '${opened}'\n`, { mode: 0o755 });
  const log = path.join(folders.root, "dialogs.log");
  const { app, ws } = await openWorkspace({
    folders,
    name: "w",
    entries: {
      "a.txt": "A\n",
      "b.txt": "B\n",
      "sub/inner.txt": "I\n",
      "sub/dirty.txt": "D\n",
      "lib/y.txt": "Y\n",
      "Lib/x.txt": "X\n",
      "a/keep.txt": "K\n",
      "a\\b.txt": "slash\n",
    },
    // Opened at the start: the strip shows them before the folder opens.
    args: (ws) => [`${ws}/sub/inner.txt`, `${ws}/sub/dirty.txt`, `${ws}/Lib/x.txt`, `${ws}/a\\b.txt`],
    dialogs: { message: ["Cancel", "Ok", "Ok", "Ok", "Ok"] },
    env: { PAVIX_DIALOG_LOG: log, PAVIX_OPENER: opener, DBUS_SESSION_BUS_ADDRESS: "" },
    rows: ["a", "Lib", "lib", "sub", "a.txt", "a\\b.txt", "b.txt"],
  });
  try {
    // Six actions and two dividers, kept inside the window.
    await rightClickRow(app, `${ws}/b.txt`);
    const menu = await contextMenu(app);
    assert.deepEqual(menu.items, ["new-file:New file", "new-folder:New folder", "|", "rename:Rename", "delete:Delete", "|", "reveal:Open in Explorer", "copy-path:Copy path"]);
    assert.ok(menu.left >= 8 && menu.top >= 8 && menu.right <= menu.width - 8 && menu.bottom <= menu.height - 8, JSON.stringify(menu));

    // New file beside a file: a blank answer keeps the dialog, Enter creates; nothing opens.
    await chooseAction(app, "new-file");
    assert.deepEqual(await shownPathEntry(app), { title: "New file", label: "New file name", value: "untitled.txt", confirm: "New file", focused: "path-entry-input" });
    await typeName(app, "   ");
    await press(app, KEY.enter);
    await sleep(200);
    assert.equal(await pathEntryShown(app), true, "a blank name keeps the dialog open");
    await typeName(app, "c.txt");
    await press(app, KEY.enter);
    await expectNoDialog(app);
    await waitForRows(app, ["a", "Lib", "lib", "sub", "a.txt", "a\\b.txt", "b.txt", "c.txt"]);
    assert.ok(fs.existsSync(`${ws}/c.txt`));
    assert.equal((await strip(app)).length, 4, "the new file is not opened");

    // New folder on blank space is for the root; Escape cancels it.
    await rightClickRow(app, null);
    await chooseAction(app, "new-folder");
    assert.deepEqual(await shownPathEntry(app), { title: "New folder", label: "New folder name", value: "new-folder", confirm: "New folder", focused: "path-entry-input" });
    await press(app, KEY.escape);
    await expectNoDialog(app);
    assert.equal(fs.existsSync(`${ws}/new-folder`), false);

    // The backdrop cancels too.
    await rightClickRow(app, null);
    await chooseAction(app, "new-folder");
    await waitFor(() => pathEntryShown(app), { what: "the name dialog" });
    await app.exec("document.getElementById('path-entry-modal').dispatchEvent(new MouseEvent('click', { bubbles: true }))");
    await expectNoDialog(app);
    assert.equal(fs.existsSync(`${ws}/new-folder`), false);

    // New file in a collapsed folder leaves it collapsed.
    await rightClickRow(app, `${ws}/sub`);
    await chooseAction(app, "new-file");
    await typeName(app, "made.txt");
    await press(app, KEY.enter);
    await waitFor(() => fs.existsSync(`${ws}/sub/made.txt`), { what: "the file in sub" });
    await sleep(200);
    assert.deepEqual(await rowNames(app), ["a", "Lib", "lib", "sub", "a.txt", "a\\b.txt", "b.txt", "c.txt"]);

    // Rename to the same name does nothing; onto an existing name it is refused.
    await rightClickRow(app, `${ws}/a.txt`);
    await chooseAction(app, "rename");
    // Enter goes to the field once it has the focus (given a frame after the dialog shows).
    await waitFor(async () => {
      const entry = await pathEntry(app);
      return entry.value === "a.txt" && entry.focused === "path-entry-input";
    }, { what: "the rename dialog" });
    assert.equal((await pathEntry(app)).title, "Rename");
    await press(app, KEY.enter);
    await expectNoDialog(app);
    assert.equal(await noAlert(app), true);
    await rightClickRow(app, `${ws}/b.txt`);
    await chooseAction(app, "rename");
    await typeName(app, "a.txt");
    await press(app, KEY.enter);
    assert.equal(await alertText(app), "Operation failed.\n\nFile exists (os error 17)");
    await app.session.acceptAlert();
    assert.deepEqual([fs.readFileSync(`${ws}/a.txt`, "utf8"), fs.readFileSync(`${ws}/b.txt`, "utf8")], ["A\n", "B\n"]);

    // Delete asks first; a tab with unsaved text stays open with it.
    await clickTab(app, "dirty.txt");
    await type(app, "unsaved ");
    await waitFor(async () => (await strip(app)).find((tab) => tab.name === "dirty.txt").dirty, { what: "the dirty tab" });
    await rightClickRow(app, `${ws}/sub`);
    await chooseAction(app, "delete");
    await sleep(400);
    assert.ok(fs.existsSync(`${ws}/sub`), "cancelled: nothing deleted");
    await rightClickRow(app, `${ws}/sub`);
    await chooseAction(app, "delete");
    await waitFor(() => !fs.existsSync(`${ws}/sub`), { what: "sub deleted" });
    const asked = dialogLog(log).filter((line) => line.kind === "message").at(-1).request;
    assert.deepEqual([asked.kind, asked.title, asked.message], ["warning", "Confirm delete", `Delete this item?\n\n${ws}/sub`]);
    await waitForNames(app, ["dirty.txt", "x.txt", "a\\b.txt"]);
    await waitForRows(app, ["a", "Lib", "lib", "a.txt", "a\\b.txt", "b.txt", "c.txt"]);
    await clickTab(app, "dirty.txt");
    // The text area catches up with typed text once typing pauses.
    await waitFor(async () => (await editorText(app)).includes("unsaved "), { what: "the unsaved text kept" });

    // Paths are exact: deleting lib leaves Lib's tab; deleting folder a leaves the file a\b.txt.
    await rightClickRow(app, `${ws}/lib`);
    await chooseAction(app, "delete");
    await waitForRows(app, ["a", "Lib", "a.txt", "a\\b.txt", "b.txt", "c.txt"]);
    await rightClickRow(app, `${ws}/a`);
    await chooseAction(app, "delete");
    await waitForRows(app, ["Lib", "a.txt", "a\\b.txt", "b.txt", "c.txt"]);
    await sleep(300);
    assert.deepEqual((await strip(app)).map((tab) => tab.name), ["dirty.txt", "x.txt", "a\\b.txt"]);

    // Open in Explorer reaches the opener; Copy path is pasted back into a new tab.
    await rightClickRow(app, `${ws}/c.txt`);
    await chooseAction(app, "reveal");
    await waitFor(() => fs.existsSync(opened) && fs.readFileSync(opened, "utf8").trim() === ws, { what: "the opener called with the folder" });
    await rightClickRow(app, `${ws}/c.txt`);
    await chooseAction(app, "copy-path");
    await click(app, "#new-file");
    await waitFor(async () => (await strip(app)).length === 4, { what: "the new tab" });
    await editorReady(app);
    await click(app, "#editor");
    await ctrl(app, "v");
    await waitFor(async () => (await editorText(app)) === `${ws}/c.txt`, { what: "the copied path pasted" });

    // A failure reloads nothing and is reported with the back end's text.
    fs.rmSync(`${ws}/c.txt`);
    await rightClickRow(app, `${ws}/c.txt`);
    await chooseAction(app, "delete");
    assert.equal(await alertText(app), "Operation failed.\n\nPath does not exist.");
    await app.session.acceptAlert();
    assert.deepEqual(await rowNames(app), ["Lib", "a.txt", "a\\b.txt", "b.txt", "c.txt"], "nothing reloaded");
  } finally {
    await app.stop();
  }
});
