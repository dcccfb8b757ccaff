// The page shell in the real application: start-up, the template and icons,
// the content security policy, languages, settings kept across restarts, the
// font list from the system and the main window's geometry.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { promisify } from "node:util";
import { makeUserFolders, sleep, startApp, waitFor } from "./harness.mjs";

const run = promisify(execFile);

async function startShell(options) {
  const app = await startApp(options);
  await waitFor(() => app.exec("return document.documentElement.dataset.pageStarted === 'true'"), { what: "the page start" });
  return app;
}

const textOf = (app, selector) => app.exec("return document.querySelector(arguments[0]).textContent", selector);
const click = (app, selector) => app.exec("document.querySelector(arguments[0]).click()", selector);

test("the shell starts with its template, icons and language, and runs no injected script", async () => {
  const app = await startShell();
  const page = await app.exec(`return {
    title: document.title,
    main: !!document.querySelector("main.editor-shell > header.topbar"),
    ids: ["editor", "input-line-editor", "highlight-layer", "minimap-viewport", "app-tooltip", "path-entry-modal", "markdown-image-dialog"]
      .filter((id) => !document.getElementById(id)),
    placeholders: document.querySelectorAll("i[data-lucide]").length,
    icons: document.querySelectorAll("svg.lucide").length,
    lsp: document.documentElement.dataset.lspFeature,
    language: localStorage.getItem("editor.language"),
    offered: [...navigator.languages, navigator.language],
    label: document.getElementById("language-label").textContent,
    policy: document.querySelector('meta[http-equiv="Content-Security-Policy"]').content,
  }`);
  assert.equal(page.title, "Pavix");
  assert.equal(page.main, true);
  assert.deepEqual(page.ids, []);
  assert.equal(page.placeholders, 0);
  assert.ok(page.icons >= 25, `icons: ${page.icons}`);
  assert.equal(page.lsp, "true");
  // This machine has no locales, so the engine offers only "C" or "en-US": English.
  assert.ok(page.offered.every((tag) => tag === "C" || tag.startsWith("en")), JSON.stringify(page.offered));
  assert.equal(page.language, "en");
  assert.equal(page.label, "EN");
  assert.match(page.policy, /script-src 'self'/);

  // Markup that reaches the page from outside (a file name shown as HTML, for
  // instance) must never run: inline handlers and inline scripts are refused.
  await app.exec(`
    window.__ran = [];
    document.body.insertAdjacentHTML("beforeend", '<img src="missing.png" onerror="window.__ran.push(1)">');
    const script = document.createElement("script");
    script.textContent = "window.__ran.push(2)";
    document.body.appendChild(script);
    const link = document.createElement("a");
    link.href = "javascript:window.__ran.push(3)";
    document.body.appendChild(link);
    link.click();`);
  await sleep(300);
  assert.deepEqual(await app.exec("return window.__ran"), []);
});

test("language, view and behaviour settings are kept across a restart", async () => {
  const folders = makeUserFolders();
  const first = await startShell({ folders });
  assert.equal(await textOf(first, "#language-label"), "EN");
  await click(first, "#language-button");
  await click(first, '#language-menu button[data-language="ja"]');
  assert.equal(await textOf(first, "#syntax-theme-title"), "シンタックステーマ");
  await click(first, "#font-increase");
  await click(first, "#font-increase");
  await first.exec(`const select = document.getElementById("line-wrap-select");
    select.value = "wrap";
    select.dispatchEvent(new Event("change"));`);
  // Local storage is written behind the page's back; give it a moment before the app closes.
  await sleep(500);
  await first.stop();
  const second = await startShell({ folders });
  assert.equal(await textOf(second, "#language-label"), "JA");
  assert.equal(await textOf(second, "#auto-indent-label"), "自動インデント");
  assert.equal(await textOf(second, "#font-scale-label"), "110%");
  assert.equal(await second.exec("return document.documentElement.style.getPropertyValue('--editor-font-scale')"), "1.1");
  assert.equal(await second.exec("return document.querySelector('.editor-area').dataset.lineWrap"), "true");
});

test("the font list offers the system's families, proportional ones apart", async () => {
  const app = await startShell();
  await click(app, "#font-settings-button");
  const options = await waitFor(
    () =>
      app.exec(`const select = document.getElementById("font-family-select");
        return select.querySelector("[data-font-group-header]") ? [...select.options].map((option) => option.text) : null;`),
    { what: "the loaded font list" },
  );
  const header = options.indexOf("⚠ Proportional fonts");
  assert.equal(options[0], "System Mono");
  assert.ok(options.indexOf("DejaVu Sans Mono") > 0 && options.indexOf("DejaVu Sans Mono") < header, "a monospace family before the group");
  assert.ok(options.indexOf("DejaVu Sans") > header, "a proportional family after the group");
});

test("the main window's geometry is saved after it moves", async () => {
  const app = await startShell();
  const [id] = await waitFor(() => app.windowIds().then((ids) => (ids.length ? ids : null)), { what: "the main window" });
  await run("xdotool", ["windowactivate", "--sync", id]).catch(() => {});
  await run("xdotool", ["windowmove", "--sync", id, "137", "91"]);
  const stateFile = path.join(app.folders.data, "com.pavix.desktop", "editor-state.json");
  const state = await waitFor(
    () => {
      if (!fs.existsSync(stateFile)) return null;
      const saved = JSON.parse(fs.readFileSync(stateFile, "utf8"));
      return saved.windowX !== null && saved.windowX !== undefined ? saved : null;
    },
    { timeoutMs: 10000, what: "a saved window geometry" },
  );
  assert.equal(state.windowMaximized, false);
  assert.ok(Math.abs(state.windowX - 137) <= 40 && Math.abs(state.windowY - 91) <= 60, JSON.stringify(state));
  assert.ok(state.windowWidth >= 1000 && state.windowHeight >= 720, JSON.stringify(state));
});
