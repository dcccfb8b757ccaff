// The name search of the folder sidebar in the real application, on a tree
// of 100,000 entries: results of the last text only, the two groups, Enter,
// clearing, and opening or revealing a result.
import test from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { sleep, waitFor } from "./harness.mjs";
import { KEY, click, element, waitForNames } from "./documents-support.mjs";
import { clickRow, makeTree, openWorkspace, rowNames, treeRows, waitForRows } from "./tree-support.mjs";

/// 100 folders of 1,000 empty files each, beside the named entries.
function bigTree(root) {
  for (let d = 0; d < 100; d++) {
    const folder = path.join(root, "bulk", `d${d}`);
    fs.mkdirSync(folder, { recursive: true });
    for (let f = 0; f < 1000; f++) fs.closeSync(fs.openSync(path.join(folder, `f${f}.dat`), "w"));
  }
  makeTree(root, {
    "docs/needle-notes.md": "# needle\n",
    "deep/a/needle-box/inside.txt": "",
    "zz-needle.txt": "",
    "node_modules/needle-hidden.js": "",
    "only-folder-match/xq-dir/keep.txt": "",
  });
}

async function field(app) {
  return element(app, "#folder-search-input");
}

test("name search shows the last text's results, groups files and folders, and opens or reveals a result", async (t) => {
  const { app, ws } = await openWorkspace({ name: "big", entries: bigTree, rows: ["bulk", "deep", "docs", "only-folder-match", "zz-needle.txt"] });
  try {
    assert.equal(await app.exec("return document.getElementById('folder-search-input').placeholder"), "Search file or folder name");

    await app.session.elementSendKeys(await field(app), "zzz");
    assert.deepEqual(await rowNames(app), ["Loading..."], "waiting for the delayed search");
    await app.exec("const f = document.getElementById('folder-search-input'); f.value = 'needle'; f.dispatchEvent(new Event('input'));");
    await waitFor(async () => (await rowNames(app)).includes("[files 2]"), { what: "the results of the last text", timeoutMs: 20000 });
    const rows = await treeRows(app);
    assert.deepEqual(rows[0], { group: "files", tag: "div", expanded: "true", label: "Files", count: "2" });
    assert.deepEqual(rows.slice(1, 3).map((row) => [row.name, row.padding, row.title, row.marker, row.kind]).sort(), [
      ["needle-notes.md", "12px", `${ws}/docs/needle-notes.md`, "", "text"],
      ["zz-needle.txt", "12px", `${ws}/zz-needle.txt`, "", "text"],
    ]);
    assert.deepEqual(rows[3], { group: "folders", tag: "button", expanded: "false", label: "Folders", count: "1" });
    assert.equal(rows.length, 4, "the folders group starts closed; the ignored folder's file is not found");

    await click(app, '[data-search-group="folders"]');
    await waitFor(async () => (await rowNames(app)).at(-1) === "needle-box", { what: "the folders group open" });
    const box = (await treeRows(app)).at(-1);
    assert.deepEqual([box.marker, box.kind, box.padding], [">", "folder", "12px"]);

    // Enter searches at once; a new query closes the folders group; a folder-only match shows both headers.
    await app.exec("document.getElementById('folder-search-input').value = 'xqdir'");
    await app.session.elementSendKeys(await field(app), KEY.enter);
    await waitForRows(app, ["[files 0]", "[folders 1]"]);

    // A blank text shows the tree at once, and a dropped search's reply never shows.
    await app.exec("const f = document.getElementById('folder-search-input'); f.value = 'needle'; f.dispatchEvent(new Event('input')); f.value = '   '; f.dispatchEvent(new Event('input'));");
    assert.deepEqual(await rowNames(app), ["bulk", "deep", "docs", "only-folder-match", "zz-needle.txt"]);
    await app.exec("const f = document.getElementById('folder-search-input'); f.value = 'needle'; f.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter' })); f.value = ''; f.dispatchEvent(new Event('input'));");
    await sleep(1500);
    assert.deepEqual(await rowNames(app), ["bulk", "deep", "docs", "only-folder-match", "zz-needle.txt"], "the cleared search's reply is dropped");

    // A file result opens; a folder result is revealed with its ancestors open.
    await app.exec("const f = document.getElementById('folder-search-input'); f.value = 'needle'; f.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter' }));");
    await waitFor(async () => (await rowNames(app)).includes("[files 2]"), { what: "the results", timeoutMs: 20000 });
    await clickRow(app, `${ws}/zz-needle.txt`);
    await waitForNames(app, ["zz-needle.txt"]);
    await waitFor(async () => (await treeRows(app)).find((row) => row.name === "zz-needle.txt")?.active === true, { what: "the opened result marked" });
    await click(app, '[data-search-group="folders"]');
    await waitFor(async () => (await rowNames(app)).includes("needle-box"), { what: "the folder result" });
    await clickRow(app, `${ws}/deep/a/needle-box`);
    await waitForRows(app, ["bulk", "deep", "a", "needle-box", "inside.txt", "docs", "only-folder-match", "zz-needle.txt"]);
    assert.equal(await app.exec("return document.getElementById('folder-search-input').value"), "");
    await waitFor(() => app.exec("return document.activeElement && document.activeElement.dataset.path"), { what: "the revealed row focused" }).then((focused) =>
      assert.equal(focused, `${ws}/deep/a/needle-box`),
    );
  } finally {
    await app.stop();
  }
});
