// The page's own commands through the real bridge and dispatcher.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { startApp } from "./harness.mjs";

const version = fs.readFileSync(new URL("../../version.txt", import.meta.url), "utf8").trim();

test("commands from the page: unknown names, built commands, argument errors", async () => {
  const app = await startApp();

  assert.deepEqual(await app.invoke("no_such_command", {}), { ok: false, reason: "Command no_such_command not found" });
  assert.deepEqual(await app.invoke("Initial_File_Paths"), { ok: false, reason: "Command Initial_File_Paths not found" });
  assert.deepEqual(await app.invoke("initial_file_paths"), { ok: true, value: [] });
  assert.deepEqual(await app.invoke("cancel_directory_search", { requestId: 3, ignored: { deep: [1] } }), { ok: true, value: null });
  assert.deepEqual(await app.invoke("cancel_directory_search", { requestId: 1.5 }), {
    ok: false,
    reason: "invalid args `requestId` for command `cancel_directory_search`: invalid type: floating point `1.5`, expected u64",
  });
  assert.deepEqual(await app.invoke("cancel_directory_search", {}), {
    ok: false,
    reason: "invalid args `requestId` for command `cancel_directory_search`: command cancel_directory_search missing required key requestId",
  });

  // A byte body reaches the dispatcher as such.
  const raw = await app.execAsync(
    `const done = arguments[0];
     window.__PAVIX__.invoke("cancel_directory_search", new Uint8Array([1, 2])).then((v) => done({ ok: true, v }), (reason) => done({ ok: false, reason }));`,
  );
  assert.deepEqual(raw, {
    ok: false,
    reason:
      "invalid args `requestId` for command `cancel_directory_search`: command cancel_directory_search expected a value for key requestId but the IPC call used a bytes payload",
  });

  // The benchmark's reply command exists only in benchmark runs.
  assert.deepEqual(await app.invoke("bench_payload", { size: 1 }), { ok: false, reason: "Command bench_payload not found" });

  // Framework commands the capability allows but the host lacks are not found.
  assert.deepEqual(await app.invoke("menu|new", {}), { ok: false, reason: "Command menu|new not found" });
  assert.deepEqual(await app.invoke("app|version"), { ok: true, value: version });
  assert.equal(await app.exec("return document.getElementById('app-version').textContent"), `Version ${version}`, "the page shows the same version");
  assert.deepEqual(await app.invoke("app|identifier"), { ok: true, value: "com.pavix.desktop" });

  // The paint fence takes a witness colour; one the screen never shows is
  // answered once the fence's wait runs out, so the page goes on.
  assert.deepEqual(await app.invoke("window|await_paint", { red: 256, green: 0, blue: 0 }), {
    ok: false,
    reason: "invalid args `red` for command `window|await_paint`: expected a whole number from 0 to 255",
  });
  assert.deepEqual(await app.invoke("window|await_paint", { red: 1, green: 2 }), {
    ok: false,
    reason: "invalid args `blue` for command `window|await_paint`: expected a whole number from 0 to 255",
  });
  const started = Date.now();
  assert.deepEqual(await app.invoke("window|await_paint", { red: 1, green: 2, blue: 3 }), { ok: true, value: null });
  assert.ok(Date.now() - started >= 2900, `the fence waited for its witness: ${Date.now() - started} ms`);
});

test("the shipped build has no benchmark channel, whatever the bench setting says", async (t) => {
  const app = await startApp({ env: { PAVIX_BENCH: "1" } });
  t.after(() => app.stop());

  assert.deepEqual(await app.invoke("bench_payload", { size: 1 }), { ok: false, reason: "Command bench_payload not found" });
  const fetched = await app.execAsync(
    `const done = arguments[0];
     fetch("/__bench/5").then((r) => r.text()).then((text) => done({ ok: true, text }), (reason) => done({ ok: false, reason: String(reason) }));`,
  );
  // The address is then one the page's own files do not have, not N bytes.
  assert.notEqual(fetched.text, "xxxxx");
});

test("large answers, asked for again and again, arrive whole and the application lives on", async (t) => {
  const app = await startApp();
  // About a megabyte of JSON text with every character JSON escapes.
  const text = Array.from({ length: 20000 }, (_, i) => `line ${i} "quoted" \\ tab\t<&>'é😀`).join("\n");
  const file = path.join(app.folders.work, "large.txt");
  fs.writeFileSync(file, text);
  for (let round = 0; round < 8; round++) {
    const answer = await app.execAsync(
      `const [path, done] = arguments;
       window.__PAVIX__.invoke("read_file_text", { path }).then((value) => done({ ok: true, length: value.length, head: value.slice(0, 40), tail: value.slice(-40) }), (reason) => done({ ok: false, reason: String(reason) }));`,
      file,
    );
    assert.deepEqual(answer, { ok: true, length: text.length, head: text.slice(0, 40), tail: text.slice(-40) }, `round ${round}`);
  }
  assert.deepEqual(await app.invoke("no_such_command", {}), { ok: false, reason: "Command no_such_command not found" }, "refusals still arrive as refusals");
});
