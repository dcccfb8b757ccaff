// A benchmark page opened in the benchmarks' WebKitGTK host, for the tools
// that time the editor's parts on it.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { openWebKitPage } from "../../tests/e2e/page-session.mjs";
import { serveFolder } from "../../web/testing/static-server.mjs";
import { buildPage, PAGE_HELPERS } from "./pages.mjs";

/// `entry` built into a new folder, served and opened in the benchmarks'
/// WebKitGTK host, with its editor ready and the timing helpers in;
/// `close()` ends the page and the server.
export async function openBenchPage(entry, name) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), `pavix-${name}-`));
  await buildPage(entry, work);
  const server = await serveFolder(work);
  const session = await openWebKitPage(server.url, { width: 1200, height: 800, browser: process.env.PAVIX_BENCH_HOST });
  const close = async () => {
    await session.close();
    await server.close();
  };
  try {
    await session.page.waitForFunction(() => Boolean(window.benchEditor), { timeoutMs: 60_000 });
    await session.page.evaluate(PAGE_HELPERS);
  } catch (error) {
    await close();
    throw error;
  }
  return { page: session.page, close };
}
