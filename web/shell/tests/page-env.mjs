// A real engine for page tests: the front end built into a temporary folder,
// served on 127.0.0.1, opened in Debian's Chromium with a stand-in for the
// native bridge that records the page's calls.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { launchChromium } from "../../testing/browser.mjs";
import { serveFolder } from "../../testing/static-server.mjs";

const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..", "..");

/// Builds the front end once and serves it; returns { open, close }.
export async function startPageEnvironment() {
  const dist = fs.mkdtempSync(path.join(os.tmpdir(), "pavix-shell-page-"));
  execFileSync(process.execPath, [path.join(web, "build.mjs"), "--outdir", dist], { stdio: "inherit" });
  const server = await serveFolder(dist);
  const browser = await launchChromium();
  return {
    dist,
    url: server.url,
    browser,
    /// Opens the page with the stand-in bridge; `answers` maps command names to results
    /// (an object {error} rejects with that text); `storage` seeds local storage.
    async open({ answers = {}, storage = {}, locale = "en-US", viewport = { width: 1000, height: 720 }, query = "", label = "main" } = {}) {
      const context = await browser.newContext({ locale, viewport });
      await context.addInitScript(installBridge, { answers, storage, label });
      const page = await context.newPage();
      const errors = [];
      page.on("pageerror", (error) => errors.push(error.message));
      await page.goto(`${server.url}/${query}`);
      await page.waitForFunction(() => document.documentElement.dataset.pageStarted === "true");
      page.errors = errors;
      return page;
    },
    async close() {
      await browser.close();
      await server.close();
      fs.rmSync(dist, { recursive: true, force: true });
    },
  };
}

/// Runs in the page before its script: a bridge whose commands answer from a table.
function installBridge({ answers, storage, label }) {
  if (!sessionStorage.getItem("seeded")) {
    sessionStorage.setItem("seeded", "1");
    for (const [key, value] of Object.entries(storage)) localStorage.setItem(key, value);
  }
  const listeners = new Map();
  const log = [];
  window.__bridgeLog = log;
  window.__bridgeAnswers = answers;
  window.__emitToPage = (event, payload) => {
    for (const handler of listeners.get(event) ?? []) handler(payload);
  };
  window.__PAVIX__ = {
    windowLabel: label,
    invoke(cmd, args) {
      log.push({ cmd, args });
      const table = window.__bridgeAnswers;
      if (!(cmd in table)) return Promise.reject(`Command ${cmd} not found`);
      const answer = table[cmd];
      if (answer && typeof answer === "object" && "error" in answer) return Promise.reject(answer.error);
      return Promise.resolve(structuredClone(answer));
    },
    listen(event, handler) {
      const list = listeners.get(event) ?? [];
      list.push(handler);
      listeners.set(event, list);
      return Promise.resolve(() => listeners.set(event, (listeners.get(event) ?? []).filter((h) => h !== handler)));
    },
    emit: () => Promise.resolve(),
    emitTo: () => Promise.resolve(),
  };
}
