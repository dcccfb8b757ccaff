// One Chromium page on the editor's test page for a group of tests.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { launchChromium } from "../../testing/browser.mjs";
import { serveFolder } from "../../testing/static-server.mjs";
import { buildEditorPage } from "./page-build.mjs";

export async function openEditorPage({ width = 1000, height = 600 } = {}) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "pavix-editor-page-"));
  await buildEditorPage(folder);
  const server = await serveFolder(folder);
  const browser = await launchChromium();
  const context = await browser.newContext({ viewport: { width, height } });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  await page.goto(server.url);
  await page.waitForFunction(() => window.pavixEditorTest);
  return {
    page,
    context,
    errors,
    /// Calls a function of the test page's api with arguments.
    run: (fn, ...args) => page.evaluate(([source, values]) => new Function("api", "values", `return (${source})(api, ...values)`)(window.pavixEditorTest, values), [fn.toString(), args]),
    async close() {
      await browser.close();
      await server.close();
      fs.rmSync(folder, { recursive: true, force: true });
    },
  };
}

/// Waits for the frames and timers of a redraw (caret-row renders wait 160 ms).
export function settle(page, ms = 220) {
  return page.waitForTimeout(ms);
}
