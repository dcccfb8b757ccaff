// The page's file-system framework commands stay inside the home folder,
// checked after `..` and links are resolved.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { execFileSync } from "node:child_process";
import { makeUserFolders, startApp } from "./harness.mjs";

test("the file-access scope refuses paths outside the home folder after resolving .. and links", async () => {
  const folders = makeUserFolders();
  const outside = path.join(folders.root, "outside");
  fs.mkdirSync(outside);
  fs.writeFileSync(path.join(outside, "secret.txt"), "secret");
  fs.symlinkSync(outside, path.join(folders.home, "escape"));
  fs.symlinkSync(path.join(outside, "secret.txt"), path.join(folders.home, "secret-link.txt"));
  fs.writeFileSync(path.join(folders.home, "notes.txt"), "inside");
  const app = await startApp({ folders });

  const home = folders.home;
  assert.deepEqual(await app.invoke("fs|read_text_file", { path: path.join(home, "notes.txt") }), { ok: true, value: "inside" });
  assert.deepEqual(await app.invoke("fs|write_text_file", { path: path.join(home, "new.txt"), contents: "written é" }), { ok: true, value: null });
  assert.equal(fs.readFileSync(path.join(home, "new.txt"), "utf8"), "written é");

  const refused = [
    path.join(outside, "secret.txt"),
    `${home}/../outside/secret.txt`,
    `${home}/escape/secret.txt`,
    path.join(home, "secret-link.txt"),
    "/etc/hostname",
    "relative.txt",
  ];
  for (const target of refused) {
    const read = await app.invoke("fs|read_text_file", { path: target });
    assert.equal(read.ok, false, target);
    assert.match(read.reason, /^forbidden path: /, target);
  }
  for (const target of [`${home}/escape/planted.txt`, `${home}/../outside/planted.txt`, path.join(home, "secret-link.txt")]) {
    const write = await app.invoke("fs|write_text_file", { path: target, contents: "x" });
    assert.equal(write.ok, false, target);
  }
  assert.equal(fs.existsSync(path.join(outside, "planted.txt")), false);
  assert.equal(fs.readFileSync(path.join(outside, "secret.txt"), "utf8"), "secret");
});

test("the file commands refuse a FIFO in the home folder at once instead of waiting for a peer", async (t) => {
  const folders = makeUserFolders();
  const fifo = path.join(folders.home, "pipe");
  execFileSync("mkfifo", [fifo]);
  const app = await startApp({ folders });
  t.after(() => app.stop());

  // Should the call block, a peer opened from here lets the app go on, so
  // the test fails instead of hanging.
  async function answered(cmd, args) {
    let timer;
    const stuck = new Promise((resolve) => {
      timer = setTimeout(() => {
        fs.closeSync(fs.openSync(fifo, cmd === "fs|read_text_file" ? "w" : "r"));
        resolve("blocked");
      }, 5000);
    });
    try {
      return await Promise.race([app.invoke(cmd, args), stuck]);
    } finally {
      clearTimeout(timer);
    }
  }
  for (const [cmd, args] of [
    ["fs|read_text_file", { path: fifo }],
    ["fs|write_text_file", { path: fifo, contents: "x" }],
  ]) {
    assert.deepEqual(await answered(cmd, args), { ok: false, reason: "Path is not a file." }, cmd);
  }
  // A folder is not a file either, and the app still answers.
  assert.deepEqual(await app.invoke("fs|read_text_file", { path: folders.data }), { ok: false, reason: "Path is not a file." });
  assert.deepEqual(await app.invoke("app|name"), { ok: true, value: "Pavix" });
});
