// The editor's test page (the real editor with a stand-in tab list), built
// and served for one group of tests and opened in WebKitGTK.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { buildEditorPage } from "../../web/editor/testing/page-build.mjs";
import { serveFolder } from "../../web/testing/static-server.mjs";
import { openWebKitPage } from "./page-session.mjs";

export async function openEditorTestPage({ width = 1000, height = 600 } = {}) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "pavix-editor-page-"));
  await buildEditorPage(folder);
  const server = await serveFolder(folder);
  const { page, close } = await openWebKitPage(server.url, { width, height });
  await page.waitForFunction(() => Boolean(window.pavixEditorTest));
  return {
    page,
    /// Calls a function of the test page's api with arguments.
    run: (fn, ...args) => page.evaluate((source, values) => new Function("api", "values", `return (${source})(api, ...values)`)(window.pavixEditorTest, values), fn.toString(), args),
    async close() {
      await close();
      await server.close();
      fs.rmSync(folder, { recursive: true, force: true });
    },
  };
}

/// Waits for the frames and timers of a redraw (caret-row renders wait 160 ms).
export function settle(page, ms = 220) {
  return page.waitForTimeout(ms);
}
