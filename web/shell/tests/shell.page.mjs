// The page shell in a real engine (Chromium): languages, popovers, settings
// controls, the theme panel, shortcuts, page clicks and the window geometry.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { startPageEnvironment } from "./page-env.mjs";

let env;
before(async () => {
  env = await startPageEnvironment();
});
after(async () => {
  await env?.close();
});

const textOf = (page, selector) => page.locator(selector).textContent();
const stored = (page, key) => page.evaluate((name) => localStorage.getItem(name), key);

describe("languages", () => {
  test("the first start picks the language from the browser and stores it", async () => {
    const page = await env.open({ locale: "fr-CA" });
    assert.equal(await stored(page, "editor.language"), "fr");
    assert.equal(await textOf(page, "#language-label"), "FR");
    assert.equal(await textOf(page, "#syntax-theme-title"), "Thème de syntaxe");
    assert.equal(await page.getAttribute("#language-button", "aria-label"), "Language: Français");
    await page.context().close();
  });

  test("a stored unknown language is replaced by the detected one", async () => {
    const page = await env.open({ locale: "ko-KR", storage: { "editor.language": "xx" } });
    assert.equal(await stored(page, "editor.language"), "ko");
    await page.context().close();
  });

  test("choosing from the menu relabels the page at once, without a reload, and stores the code", async () => {
    const page = await env.open();
    await page.evaluate(() => (window.__sameDocument = true));
    await page.click("#language-button");
    assert.equal(await page.getAttribute("#language-button", "data-active"), "true");
    const entries = await page.locator("#language-menu button").evaluateAll((buttons) =>
      buttons.map((button) => [button.dataset.language, button.dataset.active, button.textContent]),
    );
    assert.equal(entries.length, 12);
    assert.deepEqual(entries[0], ["en", "true", "ENEnglish"]);
    await page.click('#language-menu button[data-language="ja"]');
    assert.equal(await page.isHidden("#language-menu"), true);
    assert.equal(await page.getAttribute("#language-button", "data-active"), "false");
    assert.equal(await textOf(page, "#language-label"), "JA");
    assert.equal(await textOf(page, "#auto-indent-label"), "自動インデント");
    assert.equal(await textOf(page, '#folder-context-menu [data-action="rename"]'), "名前を変更");
    assert.equal(await page.getAttribute("#folder-search-input", "placeholder"), "ファイル名・フォルダー名で検索");
    assert.equal(await page.locator("#shortcuts-list .shortcut-row span").first().textContent(), "ファイルを保存");
    assert.equal(await stored(page, "editor.language"), "ja");
    assert.equal(await page.evaluate(() => window.__sameDocument), true);
    assert.equal(await page.getAttribute("html", "lang"), "en");
    await page.context().close();
  });

  test("a tooltip at the window's right edge is shifted inside it", async () => {
    const page = await env.open();
    await page.hover("#language-button");
    assert.equal(await textOf(page, "#app-tooltip"), "Switch language");
    const box = await page.locator("#app-tooltip").boundingBox();
    assert.ok(Math.abs(box.x + box.width - (1000 - 8)) < 1, `tooltip ends 8px before the edge (${box.x + box.width})`);
    await page.context().close();
  });
});

describe("popovers and toolbar", () => {
  test("a popover near the right edge of a narrow window keeps 8px from the edge", async () => {
    const page = await env.open({ viewport: { width: 480, height: 600 } });
    await page.evaluate(() => {
      const frame = document.querySelector(".toolbar-frame");
      frame.scrollLeft = frame.scrollWidth;
    });
    await page.click("#shortcuts-button");
    const box = await page.locator("#shortcuts-panel").boundingBox();
    assert.equal(Math.round(box.x + box.width), 480 - 8);
    await page.context().close();
  });

  test("a popover in a short window is placed 80px above the bottom", async () => {
    const page = await env.open({ viewport: { width: 900, height: 100 } });
    await page.click("#line-height-button");
    const box = await page.locator("#line-height-panel").boundingBox();
    assert.equal(Math.round(box.y), 20);
    await page.context().close();
  });

  test("the toolbar scroll buttons follow the window width", async () => {
    const page = await env.open({ viewport: { width: 500, height: 600 } });
    assert.equal(await page.isVisible("#toolbar-scroll-left"), true);
    assert.equal(await page.isDisabled("#toolbar-scroll-left"), true);
    assert.equal(await page.isDisabled("#toolbar-scroll-right"), false);
    await page.evaluate(() => {
      const frame = document.querySelector(".toolbar-frame");
      frame.scrollLeft = frame.scrollWidth;
    });
    await page.waitForFunction(() => document.getElementById("toolbar-scroll-right").disabled);
    assert.equal(await page.isDisabled("#toolbar-scroll-left"), false);
    await page.setViewportSize({ width: 1600, height: 600 });
    await page.waitForFunction(() => document.getElementById("toolbar-scroll-left").hidden);
    assert.equal(await page.isHidden("#toolbar-scroll-right"), true);
    assert.equal(await page.evaluate(() => document.querySelector(".toolbar-frame").scrollLeft), 0);
    await page.context().close();
  });

  test("a click inside one open popover keeps the others open; a click in the editor closes them", async () => {
    const page = await env.open({ viewport: { width: 1600, height: 720 } });
    await page.click("#font-settings-button");
    await page.click("#symbols-button");
    assert.equal(await page.isVisible("#font-settings-panel"), true);
    assert.equal(await page.isVisible("#symbols-panel"), true);
    await page.click("#font-settings-panel", { position: { x: 4, y: 4 } });
    assert.equal(await page.isVisible("#font-settings-panel"), true);
    assert.equal(await page.isVisible("#symbols-panel"), true);
    await page.click(".statusbar", { position: { x: 300, y: 10 } });
    assert.equal(await page.isHidden("#font-settings-panel"), true);
    assert.equal(await page.isHidden("#symbols-panel"), true);
    await page.context().close();
  });
});

describe("settings", () => {
  test("the font size, line height and letter spacing controls apply, clamp and store", async () => {
    const page = await env.open({ storage: { "editor.viewSettings": JSON.stringify({ fontScale: 73, letterSpacing: 3.9 }) } });
    assert.equal(await stored(page, "editor.viewSettings"), JSON.stringify({ fontScale: 73, letterSpacing: 3.9 }));
    await page.click("#font-increase");
    assert.equal(await textOf(page, "#font-scale-label"), "78%");
    await page.click("#line-height-button");
    await page.click("#line-height-increase");
    assert.equal(await textOf(page, "#line-height-label"), "1.70");
    assert.equal(await page.isVisible("#line-height-panel"), true);
    await page.click("#font-settings-button");
    await page.click("#letter-spacing-increase");
    await page.click("#letter-spacing-increase");
    assert.equal(await textOf(page, "#letter-spacing-label"), "4.0px");
    const saved = JSON.parse(await stored(page, "editor.viewSettings"));
    assert.deepEqual(Object.keys(saved), ["fontScale", "lineHeight", "fontFamily", "fontWeight", "letterSpacing"]);
    assert.equal(saved.fontScale, 78);
    assert.equal(saved.lineHeight, 1.7);
    assert.equal(saved.letterSpacing, 4);
    const properties = await page.evaluate(() => {
      const style = document.documentElement.style;
      return [style.getPropertyValue("--editor-font-scale"), style.getPropertyValue("--editor-letter-spacing")];
    });
    assert.deepEqual(properties, ["0.78", "4.0px"]);
    await page.context().close();
  });

  test("settings are not written until the user changes one", async () => {
    const page = await env.open();
    assert.equal(await stored(page, "editor.viewSettings"), null);
    assert.equal(await stored(page, "editor.behaviorSettings"), null);
    assert.equal(await stored(page, "editor.syntaxTheme"), null);
    await page.click("#app-settings-button");
    await page.selectOption("#line-wrap-select", "wrap");
    assert.equal(JSON.parse(await stored(page, "editor.behaviorSettings")).lineWrap, "wrap");
    assert.equal(await page.getAttribute(".editor-area", "data-line-wrap"), "true");
    await page.click("#auto-indent-label");
    assert.equal(JSON.parse(await stored(page, "editor.behaviorSettings")).autoIndent, false);
    await page.context().close();
  });

  test("the font list comes from the installed families; a proportional font asks first", async () => {
    const page = await env.open({ answers: { installed_font_families: ["DejaVu Sans Mono", "DejaVu Serif"] } });
    await page.click("#font-settings-button");
    await page.waitForFunction(() => document.querySelector("#font-family-select [data-font-group-header]"));
    const options = await page.locator("#font-family-select option").evaluateAll((list) => list.map((o) => o.text));
    assert.equal(options[0], "System Mono");
    assert.ok(options.indexOf("DejaVu Sans Mono") < options.indexOf("⚠ Proportional fonts"));
    assert.ok(options.indexOf("DejaVu Serif") > options.indexOf("Not a normal code font: character widths vary"));
    const before = await page.evaluate(() => document.getElementById("font-family-select").value);
    const serif = await page.locator("#font-family-select option", { hasText: "DejaVu Serif" }).getAttribute("value");
    await page.selectOption("#font-family-select", serif);
    assert.equal(await page.isVisible("#non-monospace-font-modal"), true);
    await page.keyboard.press("Escape");
    assert.equal(await page.isHidden("#non-monospace-font-modal"), true);
    assert.equal(await page.evaluate(() => document.getElementById("font-family-select").value), before);
    await page.selectOption("#font-family-select", serif);
    await page.click("#non-monospace-font-apply");
    assert.equal(JSON.parse(await stored(page, "editor.viewSettings")).fontFamily, '"DejaVu Serif", "MS Gothic", ui-monospace, monospace');
    await page.context().close();
  });

  test("a failed font list keeps the entries and the next opening asks again", async () => {
    const page = await env.open({ answers: { installed_font_families: { error: "no fonts" } } });
    await page.click("#font-settings-button");
    await page.waitForFunction(() => window.__bridgeLog.some((entry) => entry.cmd === "installed_font_families"));
    await page.click("#font-settings-button");
    const options = await page.locator("#font-family-select option").evaluateAll((list) => list.map((o) => o.text));
    assert.deepEqual(options, ["System Mono", "Cascadia Mono", "Consolas", "Courier New", "MS Gothic", `Current: ${'ui-monospace, "Cascadia Mono", Consolas, "MS Gothic", "Liberation Mono", monospace'}`]);
    await page.click("#font-settings-button");
    await page.waitForFunction(() => window.__bridgeLog.filter((entry) => entry.cmd === "installed_font_families").length === 2);
    await page.context().close();
  });
});

describe("theme panel", () => {
  test("presets, typed colours and the derived tooltip colours", async () => {
    const page = await env.open();
    await page.click("#syntax-theme-button");
    assert.equal(await page.locator("#syntax-theme-list .theme-color-row").count(), 20);
    await page.selectOption("#syntax-theme-preset-select", "ash");
    assert.equal(await page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue("--tooltip-bg").trim()), "#1C2633");
    const field = page.locator('.theme-color-row[data-theme-key="keyword"] input[type="text"]');
    await field.fill("#abcdef");
    await field.press("Enter");
    assert.equal(JSON.parse(await stored(page, "editor.syntaxTheme")).keyword, "#ABCDEF");
    assert.equal(await page.evaluate(() => document.getElementById("syntax-theme-preset-select").value), "");
    await field.fill("abcdef0");
    await field.press("Enter");
    assert.equal(await field.inputValue(), "#ABCDEF");
    await page.click("#syntax-theme-reset");
    assert.equal(await page.evaluate(() => document.getElementById("syntax-theme-preset-select").value), "midnight");
    assert.equal(await page.evaluate(() => document.querySelector("#syntax-theme-preset-select option").hidden), true);
    await page.context().close();
  });
});

describe("keys", () => {
  test("Escape cancels the first open modal of its order only", async () => {
    const page = await env.open();
    await page.evaluate(() => {
      document.getElementById("non-monospace-font-modal").hidden = false;
      document.getElementById("contact-modal").hidden = false;
    });
    await page.keyboard.press("Escape");
    assert.equal(await page.isHidden("#non-monospace-font-modal"), true);
    assert.equal(await page.isVisible("#contact-modal"), true);
    await page.context().close();
  });

  test("page shortcuts take their keys from the web view; the image dialog blocks them", async () => {
    const page = await env.open();
    await page.evaluate(() => {
      window.__sameDocument = true;
      window.__prevented = [];
      window.addEventListener("keydown", (event) => {
        if (event.key !== "Control") window.__prevented.push([event.key, event.defaultPrevented]);
      });
    });
    await page.focus("#editor");
    await page.keyboard.press("Control+r");
    await page.keyboard.press("Control+s");
    await page.keyboard.press("Control+q");
    assert.equal(await page.isVisible("#symbols-panel"), true, "Primary+R opens the symbols panel");
    await page.evaluate(() => document.getElementById("markdown-image-dialog").showModal());
    await page.keyboard.press("Control+s");
    assert.deepEqual(await page.evaluate(() => window.__prevented), [
      ["r", true],
      ["s", true],
      ["q", false],
      ["s", false],
    ]);
    assert.equal(await page.evaluate(() => window.__sameDocument), true);
    await page.context().close();
  });
});

describe("window geometry", () => {
  const windowAnswers = (focused, minimized = false) => ({
    "window|is_minimized": minimized,
    "window|is_maximized": false,
    "window|is_focused": focused,
    "window|inner_size": { width: 1200, height: 800 },
    "window|outer_position": { x: 40, y: 30 },
    save_window_geometry: null,
  });
  const saves = (page) => page.evaluate(() => window.__bridgeLog.filter((entry) => entry.cmd === "save_window_geometry").map((entry) => entry.args));

  test("one save 160 ms after the last of a burst of moves, with the outer position", async () => {
    const page = await env.open({ answers: windowAnswers(true) });
    await page.evaluate(async () => {
      for (let i = 0; i < 5; i++) {
        window.__emitToPage("window-moved", { x: i, y: i });
        await new Promise((resolve) => setTimeout(resolve, 40));
      }
    });
    assert.deepEqual(await saves(page), []);
    await page.waitForTimeout(300);
    assert.deepEqual(await saves(page), [{ width: 1200, height: 800, x: 40, y: 30, maximized: false }]);
    await page.context().close();
  });

  test("nothing is saved without the focus, while minimized, or in a torn-off window", async () => {
    for (const [answers, query] of [
      [windowAnswers(false), ""],
      [windowAnswers(true, true), ""],
      [windowAnswers(true), "?detachedTab=abc"],
    ]) {
      const page = await env.open({ answers, query });
      await page.evaluate(() => window.__emitToPage("window-resized", { width: 10, height: 10 }));
      await page.waitForTimeout(300);
      assert.deepEqual(await saves(page), [], query || JSON.stringify(answers["window|is_focused"]));
      await page.context().close();
    }
  });
});

test("no page errors were thrown by the shell", async () => {
  const page = await env.open();
  await page.click("#language-button");
  await page.click("#app-settings-button");
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

describe("windows and pages", () => {
  const commands = (page) => page.evaluate(() => window.__bridgeLog.map((entry) => entry.cmd));

  test("only the main window restores the launch files and watches its geometry", async () => {
    const main = await env.open({ answers: { initial_file_paths: [] } });
    await main.waitForTimeout(200);
    const mainCommands = await commands(main);
    assert.ok(mainCommands.includes("initial_file_paths"), JSON.stringify(mainCommands));
    await main.context().close();
    const detached = await env.open({ answers: { initial_file_paths: [] }, query: "?detachedTab=h1", label: "detached-h1" });
    await detached.waitForTimeout(200);
    const detachedCommands = await commands(detached);
    assert.ok(!detachedCommands.includes("initial_file_paths"), JSON.stringify(detachedCommands));
    assert.ok(!detachedCommands.includes("save_window_geometry"));
    await detached.context().close();
  });

  test("the tab preview page shows its query as text, with its colours and dirty dot", async () => {
    const context = await env.browser.newContext();
    const page = await context.newPage();
    const title = '<img src=x onerror="window.__ran=1">.txt';
    const query = new URLSearchParams({ title, dirty: "true", bg: "#101010", text: "", accent: "#ABCDEF" });
    await page.goto(`${env.url}/tab-preview.html?${query}`);
    await page.waitForFunction(() => document.getElementById("tab-title").textContent !== "");
    const shown = await page.evaluate(() => ({
      title: document.getElementById("tab-title").textContent,
      images: document.querySelectorAll("img").length,
      dirty: document.getElementById("dirty-dot").dataset.visible,
      bg: document.documentElement.style.getPropertyValue("--preview-bg"),
      text: document.documentElement.style.getPropertyValue("--preview-text"),
      accent: document.documentElement.style.getPropertyValue("--preview-accent"),
      ran: window.__ran ?? null,
    }));
    assert.deepEqual(shown, { title, images: 0, dirty: "true", bg: "#101010", text: "#BABABA", accent: "#ABCDEF", ran: null });
    await page.goto(`${env.url}/tab-preview.html?dirty=false`);
    await page.waitForFunction(() => document.getElementById("tab-title").textContent !== "");
    assert.equal(await page.textContent("#tab-title"), "untitled.txt");
    assert.equal(await page.getAttribute("#dirty-dot", "data-visible"), "false");
    await context.close();
  });

  test("the markdown renderer is its own bundle, loaded by the page on demand", async () => {
    const assets = fs.readdirSync(path.join(env.dist, "assets"));
    const main = assets.find((name) => /^main-.*\.js$/.test(name));
    const markdown = assets.find((name) => /^markdown-preview-.*\.js$/.test(name));
    assert.ok(main && markdown, assets.join(" "));
    const mainText = fs.readFileSync(path.join(env.dist, "assets", main), "utf8");
    assert.ok(!mainText.includes("katex-mathml") && !mainText.includes("footnote_ref"), "the main bundle holds no markdown renderer");
    assert.ok(mainText.includes(`/assets/${markdown}`), "the main bundle names the markdown bundle");
    assert.ok(assets.filter((name) => name.startsWith("KaTeX_")).length >= 59, "the KaTeX fonts are copied");
    const page = await env.open();
    const html = await page.evaluate(async (url) => (await import(url)).renderMarkdown("# Title\n\n$x^2$ and <b>bold</b>\n\n- [ ] task"), `/assets/${markdown}`);
    assert.match(html, /<h1>Title<\/h1>/);
    assert.match(html, /class="katex/);
    assert.match(html, /&lt;b&gt;bold&lt;\/b&gt;/);
    assert.match(html, /type="checkbox"/);
    await page.context().close();
  });
});
