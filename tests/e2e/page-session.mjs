// A page of the front end in the application's own engine: WebKitGTK's
// MiniBrowser under WebKitWebDriver, loading a page served on 127.0.0.1.
// `page` offers the few pointer, key and wait calls the page tests use, each
// sent as real WebDriver input.
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { driverSession, freePort, sleep, waitFor, waitForPort } from "./harness.mjs";

const MINIBROWSER = process.env.PAVIX_MINIBROWSER ?? "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";

// WebDriver's key values for the names the tests use.
const KEYS = {
  Shift: "\uE008", Control: "\uE009", Alt: "\uE00A", Meta: "\uE03D",
  Backspace: "\uE003", Tab: "\uE004", Enter: "\uE007", Escape: "\uE00C", " ": " ",
  PageUp: "\uE00E", PageDown: "\uE00F", End: "\uE010", Home: "\uE011",
  ArrowLeft: "\uE012", ArrowUp: "\uE013", ArrowRight: "\uE014", ArrowDown: "\uE015", Delete: "\uE017",
};
const MODIFIER = { shift: "Shift", ctrl: "Control", control: "Control", alt: "Alt", meta: "Meta" };

function keyValue(name) {
  const value = KEYS[name] ?? (name.length === 1 ? name : null);
  if (value === null) throw new Error(`no WebDriver key for ${name}`);
  return value;
}

class Page {
  constructor(session) {
    this.session = session;
    this.keyboard = {
      /// "ArrowLeft", "Shift+ArrowRight", "Control+z": modifiers held around the key.
      press: (combo) => {
        const parts = combo.split("+");
        const key = parts.pop() || "+";
        const held = parts.map((part) => keyValue(part));
        return this.keys([...held.map((value) => ({ type: "keyDown", value })), { type: "keyDown", value: keyValue(key) }, { type: "keyUp", value: keyValue(key) }, ...held.reverse().map((value) => ({ type: "keyUp", value }))]);
      },
      type: (text) => this.keys([...text].flatMap((value) => [{ type: "keyDown", value }, { type: "keyUp", value }])),
      down: (name) => this.keys([{ type: "keyDown", value: keyValue(name) }], false),
      up: (name) => this.keys([{ type: "keyUp", value: keyValue(name) }]),
    };
    this.mouse = {
      click: (x, y, options = {}) => this.pointer(x, y, options.clickCount ?? 1, options),
      dblclick: (x, y, options = {}) => this.pointer(x, y, 2, options),
      move: (x, y, options = {}) => this.pointerActions([{ type: "pointerMove", origin: "viewport", x: Math.round(x), y: Math.round(y), duration: (options.steps ?? 1) > 1 ? 50 : 0 }], false),
      down: () => this.pointerActions([{ type: "pointerDown", button: 0 }], false),
      up: () => this.pointerActions([{ type: "pointerUp", button: 0 }]),
    };
  }

  async keys(actions, release = true) {
    await this.session.performActions([{ type: "key", id: "keyboard", actions }]);
    if (release) await this.session.releaseActions();
  }

  async pointerActions(actions, release = true) {
    await this.session.performActions([{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions }]);
    if (release) await this.session.releaseActions();
  }

  async pointer(x, y, count, { modifiers = [] } = {}) {
    const held = modifiers.map((name) => keyValue(MODIFIER[name.toLowerCase()] ?? name));
    const presses = [];
    for (let i = 0; i < count; i++) presses.push({ type: "pointerDown", button: 0 }, { type: "pointerUp", button: 0 });
    const keyActions = [...held.map((value) => ({ type: "keyDown", value })), ...presses.map(() => ({ type: "pause", duration: 0 })), { type: "pause", duration: 0 }];
    const pointerActions = [...held.map(() => ({ type: "pause", duration: 0 })), { type: "pointerMove", origin: "viewport", x: Math.round(x), y: Math.round(y), duration: 0 }, ...presses];
    await this.session.performActions([
      { type: "key", id: "keyboard", actions: keyActions },
      { type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: pointerActions },
    ]);
    await this.session.releaseActions();
  }

  async click(selector) {
    const found = await this.session.findElement("css selector", selector);
    await this.session.elementClick(Object.values(found)[0]);
  }

  /// Runs a function in the page with JSON arguments and returns its JSON result.
  evaluate(fn, ...args) {
    return this.session.executeAsyncScript(
      `const [source, values, done] = arguments;
       Promise.resolve().then(() => new Function('values', 'return (' + source + ')(...values)')(values))
         .then((value) => done({ value: value === undefined ? null : value }), (error) => done({ error: String(error && error.stack || error) }));`,
      [fn.toString(), args],
    ).then((answer) => {
      if (answer && answer.error) throw new Error(answer.error);
      return answer ? answer.value : null;
    });
  }

  waitForFunction(fn, { timeoutMs = 10000, args = [] } = {}) {
    return waitFor(() => this.evaluate(fn, ...args), { timeoutMs, what: fn.toString() });
  }

  waitForTimeout(ms) {
    return sleep(ms);
  }
}

/// Opens a served page in MiniBrowser, or in `browser` (a program that takes
/// --automation and --geometry as MiniBrowser does); resolves to { page, close }.
export async function openWebKitPage(url, { width = 1000, height = 600, browser = MINIBROWSER } = {}) {
  const port = await freePort();
  const home = fs.mkdtempSync(path.join(os.tmpdir(), "pavix-page-"));
  const log = [];
  const driver = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
    env: { ...process.env, HOME: home, XDG_RUNTIME_DIR: home, XDG_CACHE_HOME: path.join(home, ".cache"), XDG_DATA_HOME: path.join(home, ".local"), NO_AT_BRIDGE: "1" },
    stdio: ["ignore", "pipe", "pipe"],
  });
  driver.stdout.on("data", (chunk) => log.push(chunk.toString()));
  driver.stderr.on("data", (chunk) => log.push(chunk.toString()));
  const stop = () => {
    driver.kill("SIGKILL");
    fs.rmSync(home, { recursive: true, force: true });
  };
  try {
    await waitForPort(port, driver, 15000);
    const session = await driverSession(port, browser, ["--automation", `--geometry=${width}x${height}`]);
    await session.setTimeouts(undefined, 60000, 60000);
    await session.navigateTo(url);
    // The window's inner size is what the tests lay out against.
    const inner = await session.executeScript("return [innerWidth, innerHeight]", []);
    const rect = await session.getWindowRect();
    await session.setWindowRect(null, null, rect.width + width - inner[0], rect.height + height - inner[1]);
    return {
      page: new Page(session),
      async close() {
        try {
          await session.deleteSession();
        } catch {
          // the browser may be gone already
        }
        stop();
      },
    };
  } catch (error) {
    stop();
    error.message += `\n--- driver output ---\n${log.join("")}`;
    throw error;
  }
}
