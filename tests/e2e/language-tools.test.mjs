// The language-tools panel and the syntax check in the real application,
// with the stand-in language server as "clangd" on PATH: no network needed.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { execFileSync } from "node:child_process";
import crypto from "node:crypto";
import { activeName, click, clickTab, editorReady, KEY, openDocuments, openLight, press, waitForNames, writeFile } from "./documents-support.mjs";
import { makeUserFolders, pavixBinary, waitFor } from "./harness.mjs";
import { makeCertificates, serviceServer, startServer } from "./https-support.mjs";
import { countColour, parseCssColour, readScreen } from "./framebuffer.mjs";

/// A folder of the fake server linked as clangd, put first on PATH.
function fakeClangdPath(folders) {
  const fake = path.join(path.dirname(pavixBinary()), "src", "lsp", "pavix-fake-lsp");
  assert.ok(fs.existsSync(fake), `the fake language server is built at ${fake}`);
  const bin = path.join(folders.root, "bin");
  fs.mkdirSync(bin, { recursive: true });
  fs.symlinkSync(fake, path.join(bin, "clangd"));
  return `${bin}:${process.env.PATH}`;
}

const item = (app, tool) =>
  app.exec(
    `const item = document.querySelector('#lsp-list .lsp-item[data-tool-id="' + arguments[0] + '"]');
     return item && { state: item.dataset.state, status: item.querySelector('.lsp-status').textContent,
       buttons: [...item.querySelectorAll('button')].map((b) => b.textContent), focused: item.contains(document.activeElement) };`,
    tool,
  );

/// Opens the panel from its toolbar button unless it is open already (the button toggles it).
async function showPanel(app) {
  if (await app.exec("return document.getElementById('lsp-panel').hidden")) await click(app, "#lsp-button");
  await waitFor(() => app.exec("return !document.getElementById('lsp-panel').hidden"), { what: "the panel shown" });
  // The panel scrolls to the file's tool a frame after it shows: clicks wait for that.
  await app.execAsync("const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));");
}

const dialog = (app) =>
  app.exec(`const m = document.getElementById('lsp-install-modal');
    return { shown: !m.hidden, busy: m.getAttribute('aria-busy'), title: document.getElementById('lsp-install-title').textContent,
      message: document.getElementById('lsp-install-message').textContent };`);

const countState = (app) =>
  app.exec(`const c = document.getElementById('syntax-error-count');
    return { hidden: c.hidden, text: c.textContent, status: c.dataset.status,
      action: document.getElementById('syntax-check-button').dataset.action,
      marks: [...document.querySelectorAll('#highlight-layer span.lsp-diagnostic.lsp-diagnostic-error')].map((s) => s.textContent),
      rows: [...document.querySelectorAll('.line-number')].flatMap((row, i) => row.classList.contains('is-diagnostic') ? [i + 1] : []) };`);

test("the panel enables a tool found on PATH, reports a pack without a download, and the check marks the error row", async () => {
  const folders = makeUserFolders();
  // The fake server's "normal" scenario (the folder's name) reports one error on row 1, characters 1 to 2.
  const file = writeFile(folders, "normal/a.c", "int x;\nint y;\n");
  const app = await openDocuments({ folders, args: [file], env: { PATH: fakeClangdPath(folders) } });
  await editorReady(app);

  // Not enabled yet: the button opens the panel at the file's tool.
  await waitFor(async () => (await countState(app)).action === "open-tools", { what: "the button's open-tools action" });
  await click(app, "#syntax-check-button");
  await waitFor(async () => (await item(app, "cpp"))?.focused === true, { what: "the panel open at C / C++" });
  const order = await app.exec("return [...document.querySelectorAll('#lsp-list .lsp-item')].map((i) => i.dataset.toolId)");
  assert.deepEqual(order, ["typescript", "web", "php", "python", "rust", "yaml", "go", "cpp", "java", "lua"]);
  assert.deepEqual(await item(app, "typescript"), { state: "notInstalled", status: "Not installed", buttons: ["Enable"], focused: false });

  // clangd is on PATH: enabled at once, without a question.
  await click(app, '#lsp-list .lsp-item[data-tool-id="cpp"] .lsp-action');
  await waitFor(async () => (await item(app, "cpp")).state === "enabled", { what: "C / C++ enabled" });
  assert.deepEqual((await item(app, "cpp")).buttons, ["Disable", "Uninstall"]);
  assert.equal((await dialog(app)).shown, false, "no question for a tool on PATH");
  const stored = JSON.parse(await app.exec("return localStorage.getItem('editor.lspSettings')"));
  assert.equal(Object.keys(stored).length, 10);
  assert.equal(stored.cpp, "enabled");

  // Go has neither a pack nor gopls; this build has no download address for its pack.
  await click(app, '#lsp-list .lsp-item[data-tool-id="go"] .lsp-action');
  await waitFor(async () => (await dialog(app)).title === "Add Go support?", { what: "the install question" });
  await click(app, "#lsp-install-confirm");
  await waitFor(async () => (await dialog(app)).title === "Installation failed", { timeoutMs: 20000, what: "the failure dialog" });
  assert.equal((await dialog(app)).message, "The language support download file is not configured yet.");
  await press(app, KEY.escape);
  await waitFor(async () => !(await dialog(app)).shown, { what: "the failure dialog closed" });
  assert.equal((await item(app, "go")).state, "notInstalled");

  // The check: the count, the mark and the gutter row; one typed character hides them.
  await waitFor(async () => (await countState(app)).action === "run", { what: "the button's run action" });
  await click(app, "#syntax-check-button");
  await waitFor(async () => (await countState(app)).text === "Syntax errors: 1", { timeoutMs: 20000, what: "the count" });
  // The marks are drawn by the render that follows the count.
  await waitFor(async () => {
    const state = await countState(app);
    return state.status === "error" && state.marks.join() === "n" && state.rows.join() === "1";
  }, { what: "the mark on 'n' and the gutter mark on row 1" }).catch(async (error) => {
    throw new Error(`${error.message}: ${JSON.stringify(await countState(app))}`);
  });
  assert.equal((await dialog(app)).shown, false, "the checking state ended");

  await app.exec("document.getElementById('editor').focus(); return true");
  await press(app, "z");
  await waitFor(async () => (await countState(app)).hidden, { what: "the count hidden after typing" });
  await waitFor(async () => {
    const state = await countState(app);
    return state.marks.length === 0 && state.rows.length === 0;
  }, { what: "the marks gone after typing" }).catch(async (error) => {
    throw new Error(`${error.message}: ${JSON.stringify(await countState(app))} ${await app.exec("return document.getElementById('highlight-layer').innerHTML.slice(0, 400) + ' | ' + document.getElementById('editor').value")}`);
  });

  // Uninstalling an enabled tool that is also on PATH leaves it installed and drops the results.
  await click(app, "#syntax-check-button");
  await waitFor(async () => (await countState(app)).text === "Syntax errors: 1", { timeoutMs: 20000, what: "the count again" });
  await showPanel(app);
  await click(app, '#lsp-list .lsp-item[data-tool-id="cpp"] .lsp-action.is-danger');
  await waitFor(async () => (await dialog(app)).title === "Uninstall C / C++?", { what: "the uninstall question" });
  await click(app, "#lsp-install-confirm");
  await waitFor(async () => (await dialog(app)).title === "C / C++ was uninstalled", { timeoutMs: 20000, what: "the uninstall result" });
  assert.equal((await item(app, "cpp")).state, "installed");
  assert.equal((await countState(app)).hidden, true, "the results are dropped");
  await click(app, "#lsp-install-cancel");
  await waitFor(async () => !(await dialog(app)).shown, { what: "the result closed" });
  assert.equal((await countState(app)).action, "open-tools");
});

test("a check against a silent server cannot be dismissed, and its reply for a changed text is dropped", async () => {
  const folders = makeUserFolders();
  const file = writeFile(folders, "silent/b.c", "int x;\n");
  const failing = writeFile(folders, "normal/c.c", "int y;\n");
  const app = await openDocuments({
    folders,
    args: [failing, file],
    env: { PATH: fakeClangdPath(folders), PAVIX_LSP_SESSION_LIMIT_MS: "3000" },
  });
  await editorReady(app);
  await showPanel(app);
  await click(app, '#lsp-list .lsp-item[data-tool-id="cpp"] .lsp-action');
  await waitFor(async () => (await countState(app)).action === "run", { what: "C / C++ enabled" });
  await click(app, "#syntax-check-button");
  await waitFor(async () => (await dialog(app)).title === "Checking syntax", { what: "the checking state" });
  await press(app, KEY.escape);
  await app.exec("document.getElementById('lsp-install-modal').click(); return true");
  const held = await dialog(app);
  assert.deepEqual([held.shown, held.busy, held.message], [true, "true", "Checking this file."]);
  // The text changes while the server is silent (a programmatic edit).
  await app.exec(`const area = document.getElementById('editor'); area.focus(); area.setSelectionRange(0, 0);
    document.execCommand('insertText', false, '/* */'); return true`);
  await waitFor(async () => !(await dialog(app)).shown, { timeoutMs: 20000, what: "the check's end" });
  const after = await countState(app);
  assert.equal(after.hidden, true, `no count for a reply to an older text: ${JSON.stringify(after)}`);

  // A check that fails drops the count shown before: the file went away.
  await clickTab(app, "c.c");
  await waitFor(async () => (await activeName(app)) === "c.c", { what: "c.c active" });
  await waitFor(async () => (await countState(app)).action === "run", { what: "c.c's run action" });
  await click(app, "#syntax-check-button");
  await waitFor(async () => (await countState(app)).text === "Syntax errors: 1", { timeoutMs: 20000, what: "c.c's count" });
  fs.unlinkSync(failing);
  await click(app, "#syntax-check-button");
  await waitFor(async () => (await countState(app)).hidden, { timeoutMs: 20000, what: "the count dropped by the failed check" });
  assert.equal((await dialog(app)).shown, false, "the failed check's busy state ended");
});

/// Writes a zip archive of `entries` ({name: {text, mode}}); returns its SHA-256 digest.
function writeZip(file, entries) {
  execFileSync("python3", ["-c", `
import json, sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z:
    for name, entry in json.loads(sys.argv[2]).items():
        info = zipfile.ZipInfo(name)
        info.external_attr = (0o100000 | entry["mode"]) << 16
        z.writestr(info, entry["text"])
`, file, JSON.stringify(entries)]);
  return crypto.createHash("sha256").update(fs.readFileSync(file)).digest("hex");
}

/// A pack archive holding one executable script that runs the fake server.
function serverPack(file, entry) {
  const fake = path.join(path.dirname(pavixBinary()), "src", "lsp", "pavix-fake-lsp");
  return writeZip(file, { [entry]: { text: `#!/bin/sh\nexec "${fake}" "$@"\n`, mode: 0o755 } });
}

test("a pack installs from the loopback server behind the busy state; a wrong digest shows the back end's text", async () => {
  const folders = makeUserFolders();
  const server = path.join(folders.root, "server");
  fs.mkdirSync(server);
  const caFile = makeCertificates(server);
  const pack = path.join(server, "lua.zip");
  const digest = serverPack(pack, "bin/lua-language-server");
  fs.writeFileSync(path.join(server, "routes.json"), JSON.stringify({
    // The answer is held a while, so the busy state can be seen.
    "/editor/pavix-lsp-lua.zip": { file: pack, headerDelayMs: 1500 },
    "/editor/pavix-lsp-rust.zip": { file: pack },
  }));
  const port = await startServer(server);
  const file = writeFile(folders, "normal/x.lua", "local a = 1\n");
  const app = await openDocuments({
    folders,
    args: [file],
    env: {
      // Neither server is on this PATH.
      PATH: "/usr/local/bin:/usr/bin:/bin",
      PAVIX_SITE_HOST: `127.0.0.1:${port}`,
      PAVIX_HTTP_CA_FILE: caFile,
      PAVIX_LSP_SHA256_LUA: digest.toUpperCase(),
      PAVIX_LSP_SHA256_RUST: "0".repeat(64),
    },
  });
  await editorReady(app);
  await showPanel(app);

  await click(app, '#lsp-list .lsp-item[data-tool-id="lua"] .lsp-action');
  await waitFor(async () => (await dialog(app)).title === "Add Lua support?", { what: "the install question" });
  await click(app, "#lsp-install-confirm");
  const busy = await waitFor(async () => {
    const state = await dialog(app);
    return state.title === "Installing Lua" && state;
  }, { what: "the busy state" });
  assert.equal(busy.busy, "true");
  await waitFor(async () => (await dialog(app)).title === "Lua support was added", { timeoutMs: 20000, what: "the result" });
  assert.equal((await item(app, "lua")).state, "notInstalled", "enabled only once the result is closed");
  await click(app, "#lsp-install-cancel");
  await waitFor(async () => (await item(app, "lua")).state === "enabled", { what: "Lua enabled" });
  await showPanel(app);

  await click(app, '#lsp-list .lsp-item[data-tool-id="rust"] .lsp-action');
  await waitFor(async () => (await dialog(app)).title === "Add Rust support?", { what: "the Rust question" });
  await click(app, "#lsp-install-confirm");
  await waitFor(async () => (await dialog(app)).title === "Installation failed", { timeoutMs: 20000, what: "the failure" });
  assert.equal((await dialog(app)).message, "Installation failed.\nDownloaded file checksum did not match.");
  await click(app, "#lsp-install-cancel");
  assert.equal((await item(app, "rust")).state, "notInstalled");

  // The installed pack's server answers the check.
  await waitFor(async () => (await countState(app)).action === "run", { what: "the run action" });
  await click(app, "#syntax-check-button");
  await waitFor(async () => (await countState(app)).text === "Syntax errors: 1", { timeoutMs: 20000, what: "the count" });

  // In Japanese the failure reads in Japanese; the back end's own text stays as it came.
  await click(app, "#language-button");
  await app.exec(`document.querySelector('#language-menu button[data-language="ja"]').click(); return true`);
  await waitFor(() => app.exec("return document.getElementById('language-menu').hidden"), { what: "the language menu closed" });
  await showPanel(app);
  await click(app, '#lsp-list .lsp-item[data-tool-id="rust"] .lsp-action');
  await waitFor(async () => (await dialog(app)).shown, { what: "the Japanese question" });
  await click(app, "#lsp-install-confirm");
  await waitFor(async () => (await dialog(app)).title === "インストールできませんでした", { timeoutMs: 20000, what: "the Japanese failure" });
  assert.equal((await dialog(app)).message, "インストールできませんでした。\nDownloaded file checksum did not match.");
  await click(app, "#lsp-install-cancel");
});

/// The screen rectangle of an element of the page, from the window's inner position.
async function screenRect(app, origin, selector) {
  const rect = await app.exec(`const r = document.querySelector(arguments[0]).getBoundingClientRect();
    return { x: r.x * devicePixelRatio, y: r.y * devicePixelRatio, width: r.width * devicePixelRatio, height: r.height * devicePixelRatio };`, selector);
  return { ...rect, x: rect.x + origin.x, y: rect.y + origin.y };
}

const TINY_SERVER = path.resolve(path.dirname(new URL(import.meta.url).pathname), "..", "support", "tiny-lsp-server.js");

test("JavaScript / TypeScript fetches its runtime, then its pack, with Installing on screen while the window is held", async () => {
  const folders = makeUserFolders();
  const server = await serviceServer(folders.root);
  const nodeZip = path.join(folders.root, "node.zip");
  const packZip = path.join(folders.root, "typescript.zip");
  // The runtime's node wraps the machine's node; the pack holds the tiny server.
  const nodeDigest = writeZip(nodeZip, { node: { text: `#!/bin/sh\nexec "${process.execPath}" "$@"\n`, mode: 0o755 } });
  const packDigest = writeZip(packZip, { "server.js": { text: fs.readFileSync(TINY_SERVER, "utf8"), mode: 0o644 } });
  const NODE = "/editor/pavix-node-windows-x64.zip";
  const PACK = "/editor/pavix-lsp-typescript.zip";
  const release = path.join(folders.root, "release-runtime");
  const file = writeFile(folders, "docs/x.tsx", "let x = 1;\n");
  const app = await openDocuments({
    folders,
    args: [file],
    env: {
      PATH: "/usr/local/bin:/usr/bin:/bin",
      PAVIX_SITE_HOST: server.host,
      PAVIX_HTTP_CA_FILE: server.caFile,
      PAVIX_LSP_SHA256_NODE: nodeDigest,
      PAVIX_LSP_SHA256_TYPESCRIPT: packDigest,
    },
  });
  await editorReady(app);
  const enable = async () => {
    await showPanel(app);
    await click(app, '#lsp-list .lsp-item[data-tool-id="typescript"] .lsp-action');
    await waitFor(async () => (await dialog(app)).title === "Add JavaScript / TypeScript support?", { what: "the install question" });
  };

  // A runtime the site does not have: the pack is never asked for.
  await enable();
  await click(app, "#lsp-install-confirm");
  await waitFor(async () => (await dialog(app)).title === "Installation failed", { timeoutMs: 20000, what: "the failure" });
  assert.equal((await dialog(app)).message, "Installation failed.\nDownload failed: 404 Not Found");
  assert.deepEqual(server.requests(), [NODE]);
  await click(app, "#lsp-install-cancel");
  assert.equal((await item(app, "typescript")).state, "notInstalled");

  // The runtime's answer is held until the test has read the screen.
  server.routes({ [NODE]: { file: nodeZip, releaseFile: release }, [PACK]: { file: packZip } });
  try {
    await enable();
    const origin = (await app.invoke("window|inner_position")).value;
    const colours = await app.exec(`return { button: getComputedStyle(document.getElementById('lsp-install-confirm')).backgroundColor,
      spinner: getComputedStyle(document.querySelector('.lsp-install-spinner')).borderTopColor }`);
    const button = parseCssColour(colours.button);
    const spinner = parseCssColour(colours.spinner);
    const box = await screenRect(app, origin, ".lsp-install-dialog");
    const confirm = await screenRect(app, origin, "#lsp-install-confirm");
    // The busy dialog is smaller and centred where the question was: its
    // spinner shows in the question's box, where only the Install button
    // (and its focus ring) had the spinner's colour before.
    const ring = { x: confirm.x - 4, y: confirm.y - 4, width: confirm.width + 8, height: confirm.height + 8 };
    const spinnerPixels = (screen) => countColour(screen, box, spinner, 8) - countColour(screen, ring, spinner, 8);
    const buttonShown = (screen) => countColour(screen, confirm, button, 8) > (confirm.width * confirm.height) / 2;
    const questionScreen = await waitFor(() => {
      const screen = readScreen();
      return buttonShown(screen) && screen;
    }, { what: "the question on screen" });
    assert.ok(spinnerPixels(questionScreen) < 4, `no spinner with the question: ${spinnerPixels(questionScreen)} pixels of its colour`);

    await click(app, "#lsp-install-confirm");
    await waitFor(() => server.requests().length === 2, { timeoutMs: 20000, what: "the runtime asked for" });
    // The install holds the window (and the driver) until the runtime comes:
    // what the screen shows now stays there all that time.
    const held = readScreen();
    assert.ok(spinnerPixels(held) >= 12, `the spinner on screen during the install: ${spinnerPixels(held)} pixels of its colour`);
    assert.ok(!buttonShown(held), "the question's Install button is gone from the screen");
  } finally {
    fs.writeFileSync(release, "");
  }
  await waitFor(async () => (await dialog(app)).title === "JavaScript / TypeScript support was added", { timeoutMs: 20000, what: "the result" });
  assert.deepEqual(server.requests(), [NODE, NODE, PACK], "the runtime, then the pack");
  assert.equal((await item(app, "typescript")).state, "notInstalled", "enabled only once the result is closed");
  await click(app, "#lsp-install-cancel");
  await waitFor(async () => (await item(app, "typescript")).state === "enabled", { what: "JavaScript / TypeScript enabled" });

  // The pack's server runs on the runtime.
  await waitFor(async () => (await countState(app)).action === "run", { what: "the run action" });
  await click(app, "#syntax-check-button");
  await waitFor(async () => (await countState(app)).text === "Syntax errors: 1", { timeoutMs: 20000, what: "the count" });
});

test("the check with clangd: the count, the mark and the gutter row of its error; where the check cannot run", async () => {
  const folders = makeUserFolders();
  const bad = writeFile(folders, "real/bad.c", "int main(void) {\n  int x = 1\n  return x;\n}\n");
  // An undeclared name alone: clangd reports it, the filter drops it.
  const undeclared = writeFile(folders, "real/undeclared.c", "int main(void) {\n  return y;\n}\n");
  const big = writeFile(folders, "real/big.c", "int a_name_that_makes_a_line_of_forty_bytes___;\n".repeat(10923));
  const header = writeFile(folders, "real/x.hh", "int f();\n");
  assert.equal(fs.statSync(big).size, 524304, "just over the limit");
  const app = await openDocuments({ folders, args: [bad, undeclared, big, header], env: { PATH: "/usr/local/bin:/usr/bin:/bin" } });
  await editorReady(app);
  const select = async (name) => {
    await clickTab(app, name);
    await waitFor(async () => (await activeName(app)) === name, { what: `${name} active` });
  };

  // Not enabled yet: a header's button opens the panel at C / C++, where the machine's clangd enables it at once.
  await select("x.hh");
  await waitFor(async () => (await countState(app)).action === "open-tools", { what: "the header's open-tools action" });
  await click(app, "#syntax-check-button");
  await waitFor(async () => (await item(app, "cpp"))?.focused === true, { what: "the panel open at C / C++" });
  await click(app, '#lsp-list .lsp-item[data-tool-id="cpp"] .lsp-action');
  await waitFor(async () => (await item(app, "cpp")).state === "enabled", { what: "C / C++ enabled" });
  await waitFor(async () => (await countState(app)).action === "run", { what: "the header's run action" });
  await click(app, "#lsp-button");
  await waitFor(() => app.exec("return document.getElementById('lsp-panel').hidden"), { what: "the panel closed" });

  // Above 524,288 characters the button opens the tools instead.
  await select("big.c");
  await waitFor(async () => (await countState(app)).action === "open-tools", { what: "the large file's open-tools action" });

  await select("bad.c");
  await waitFor(async () => (await countState(app)).action === "run", { what: "the run action" });
  await app.exec(`window.__lspTitles = [];
    new MutationObserver(() => window.__lspTitles.push(document.getElementById('lsp-install-title').textContent))
      .observe(document.getElementById('lsp-install-title'), { childList: true, characterData: true, subtree: true }); return true`);
  await click(app, "#syntax-check-button");
  await waitFor(async () => {
    const state = await countState(app);
    return state.text === "Syntax errors: 3" && state.status === "error" && state.marks.join() === "return" && state.rows.join() === "3";
  }, { timeoutMs: 30000, what: "the count, the mark on return and the gutter mark on row 3" }).catch(async (error) => {
    throw new Error(`${error.message}: ${JSON.stringify(await countState(app))}`);
  });
  assert.ok((await app.exec("return window.__lspTitles")).includes("Checking syntax"), "the checking state was shown");

  await select("undeclared.c");
  await waitFor(async () => (await countState(app)).action === "run", { what: "the second file's run action" });
  await click(app, "#syntax-check-button");
  await waitFor(async () => {
    const state = await countState(app);
    return state.text === "0 errors" && state.status === "success";
  }, { timeoutMs: 30000, what: "0 errors" }).catch(async (error) => {
    throw new Error(`${error.message}: ${JSON.stringify(await countState(app))}`);
  });

  // An untitled tab has no tool.
  await click(app, "#new-file");
  await waitForNames(app, ["bad.c", "undeclared.c", "big.c", "x.hh", "Untitled"]);
  await waitFor(async () => (await countState(app)).action === "unavailable", { what: "the untitled tab's unavailable action" });
});

test("in light mode the check opens the tools, even with the tool enabled", async () => {
  const folders = makeUserFolders();
  const file = writeFile(folders, "large.c", "int a_name_that_makes_a_line_of_forty_bytes___;\n".repeat(70000));
  const app = await openLight(folders, file);
  await showPanel(app);
  await click(app, '#lsp-list .lsp-item[data-tool-id="cpp"] .lsp-action');
  await waitFor(async () => (await item(app, "cpp")).state === "enabled", { what: "C / C++ enabled with the machine's clangd" });
  await click(app, "#lsp-button");
  await waitFor(() => app.exec("return document.getElementById('lsp-panel').hidden"), { what: "the panel closed" });
  await waitFor(async () => (await countState(app)).action === "open-tools", { what: "the open-tools action in light mode" });
  await click(app, "#syntax-check-button");
  await waitFor(async () => (await item(app, "cpp"))?.focused === true, { what: "the panel open at C / C++" });
});
