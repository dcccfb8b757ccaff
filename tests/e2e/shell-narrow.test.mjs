// The smallest window (420 x 420) in every language: each popover, menu and panel
// opens inside the window, and nothing in it runs past its sides.
import assert from "node:assert/strict";
import { test } from "node:test";
import { startApp, waitFor, xdotool } from "./harness.mjs";

const languages = ["en", "ja", "de", "fr", "es", "ptBr", "zhHans", "zhHant", "it", "nl", "ko", "hi"];

// [button, panel]
const surfaces = [
  ["line-height-button", "line-height-panel"],
  ["font-settings-button", "font-settings-panel"],
  ["color-button", "color-panel"],
  ["syntax-theme-button", "syntax-theme-panel"],
  ["indent-convert-button", "indent-convert-panel"],
  ["shortcuts-button", "shortcuts-panel"],
  ["app-settings-button", "app-settings-menu"],
  ["format-status-button", "format-panel"],
  ["language-button", "language-menu"],
];

/// Opens the panel from its button and reports what lies outside the window or
/// runs past the panel's sides; closes it again.
function openAndMeasure(app, button, panel) {
  return app.exec(`const [buttonId, panelId] = arguments;
    document.getElementById(buttonId).click();
    const panel = document.getElementById(panelId);
    if (panel.hidden) return ["did not open"];
    const box = panel.getBoundingClientRect();
    const faults = [];
    if (box.left < 0 || box.top < 0 || box.right > innerWidth + 0.5 || box.bottom > innerHeight + 0.5) {
      faults.push("outside the window: " + JSON.stringify(box.toJSON()));
    }
    for (const element of panel.querySelectorAll("*")) {
      if (element.getClientRects().length === 0) continue;
      const inner = element.getBoundingClientRect();
      if (inner.left < box.left - 0.5 || inner.right > box.right + 0.5) {
        faults.push(element.tagName + (element.id ? "#" + element.id : "") + " runs past the side: " + inner.left.toFixed(1) + ".." + inner.right.toFixed(1));
      }
    }
    document.body.click();
    if (!panel.hidden) document.getElementById(buttonId).click();
    return faults;`, button, panel);
}

test("every popover and menu opens inside the smallest window in every language", async (t) => {
  const app = await startApp();
  await waitFor(() => app.exec("return document.documentElement.dataset.pageStarted === 'true'"), { what: "the page start" });
  // A tab, so that the status bar's format button opens its panel.
  await app.exec("document.getElementById('new-file').click()");
  await waitFor(() => app.exec("return !document.getElementById('format-status-button').disabled"), { what: "a new tab" });
  const [id] = await app.windowIds();
  await xdotool("windowsize", id, "420", "420");
  await waitFor(() => app.exec("return innerWidth === 420 && innerHeight === 420"), { what: "the smallest window" });
  for (const code of languages) {
    await app.exec(`document.getElementById("language-button").click();
      document.querySelector('#language-menu button[data-language="' + arguments[0] + '"]').click();`, code);
    for (const [button, panel] of surfaces) {
      assert.deepEqual(await openAndMeasure(app, button, panel), [], `${code}: ${panel}`);
    }
  }
});
