// Drives the real pavix executable through WebKitWebDriver. Each app gets its
// own HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR, so tests never share state or
// a single-instance socket. Later features reuse these helpers.
//
// Teardown: every app a test starts is stopped when that test ends, and when
// the test failed the output of the driver and the app (the app's standard
// error included) is printed. A test stops an app itself only to start it again.
import { spawn, execFile } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { afterEach, beforeEach } from "node:test";
import { promisify } from "node:util";
import WebDriver from "webdriver";

const run = promisify(execFile);

/// The pavix executable under test: $PAVIX_BINARY, else BUILD_DIR/pavix.
export function pavixBinary() {
  const binary = process.env.PAVIX_BINARY;
  if (!binary) throw new Error("PAVIX_BINARY is not set (tests/e2e/run.sh sets it)");
  return binary;
}

/// A fresh set of user folders: home, data, runtime (0700) and a work folder.
export function makeUserFolders(prefix = "pavix-e2e-") {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  const folders = {
    root,
    home: path.join(root, "home"),
    data: path.join(root, "home", ".local", "share"),
    runtime: path.join(root, "run"),
    work: path.join(root, "work"),
  };
  for (const folder of [folders.home, folders.data, folders.runtime, folders.work]) fs.mkdirSync(folder, { recursive: true, mode: 0o700 });
  fs.chmodSync(folders.runtime, 0o700);
  return folders;
}

/// The environment a pavix process of these folders runs with.
export function appEnvironment(folders, extra = {}) {
  return {
    ...process.env,
    HOME: folders.home,
    XDG_DATA_HOME: folders.data,
    XDG_RUNTIME_DIR: folders.runtime,
    XDG_CONFIG_HOME: path.join(folders.home, ".config"),
    XDG_CACHE_HOME: path.join(folders.home, ".cache"),
    // No accessibility bus to wait for: starts are quicker.
    NO_AT_BRIDGE: "1",
    ...extra,
  };
}

// Drivers (and apps started without one) still running when the test
// process ends are stopped with it.
const liveProcesses = new Set();
process.on("exit", () => {
  for (const child of liveProcesses) child.kill("SIGKILL");
});

// The apps started by the running test, in order.
const appsOfTest = [];

beforeEach(() => {
  appsOfTest.length = 0;
});

afterEach(async (t) => {
  const apps = appsOfTest.splice(0);
  // Whether each app was still running when its test ended tells a crash from a lost driver.
  const states = apps.map((app) => (app.startPid ? `the app (pid ${app.startPid}) ${processState(app.startPid)} when the test ended` : ""));
  for (const app of apps) await app.stop();
  // `passed` is known from Node 20.12 on; without it the output is printed.
  if (t.passed === true) return;
  apps.forEach((app, i) => {
    const output = app.log.join("");
    process.stderr.write(`--- driver and app output, start ${i + 1} of ${apps.length} of "${t.name}" ---\n${states[i] ? states[i] + "\n" : ""}${output || "(none)\n"}`);
    if (!output.endsWith("\n")) process.stderr.write("\n");
  });
});

/// A free port on 127.0.0.1.
export function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on("error", reject);
  });
}

/// A WebDriver session on the driver at `port` that starts `binary` with `args`.
export function driverSession(port, binary, args) {
  return WebDriver.newSession({
    hostname: "127.0.0.1",
    port,
    path: "/",
    logLevel: "silent",
    connectionRetryCount: 0,
    connectionRetryTimeout: 60000,
    capabilities: { "webkitgtk:browserOptions": { binary, args } },
  });
}

/// Waits until a driver process listens on the port.
export async function waitForPort(port, child, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (child.exitCode !== null) throw new Error(`WebKitWebDriver exited with ${child.exitCode}`);
    const open = await new Promise((resolve) => {
      const socket = net.connect(port, "127.0.0.1", () => {
        socket.end();
        resolve(true);
      });
      socket.on("error", () => resolve(false));
    });
    if (open) return;
    await sleep(50);
  }
  throw new Error("WebKitWebDriver did not start listening");
}

export function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

/// Polls `probe` until it returns a truthy value; returns that value.
export async function waitFor(probe, { timeoutMs = 10000, intervalMs = 50, what = "condition" } = {}) {
  const deadline = Date.now() + timeoutMs;
  let last;
  while (Date.now() < deadline) {
    try {
      last = await probe();
      if (last) return last;
    } catch (error) {
      last = error;
    }
    await sleep(intervalMs);
  }
  throw new Error(`timed out waiting for ${what}; last: ${last instanceof Error ? last.message : JSON.stringify(last)}`);
}

/// Starts pavix with --automation under a WebDriver session. `folders` may
/// be shared by two starts to test what survives a restart.
export async function startApp({ folders = makeUserFolders(), args = [], env = {}, cwd } = {}) {
  const port = await freePort();
  const driverLog = [];
  const driver = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
    env: appEnvironment(folders, env),
    cwd: cwd ?? folders.work,
    stdio: ["ignore", "pipe", "pipe"],
  });
  liveProcesses.add(driver);
  driver.on("exit", () => liveProcesses.delete(driver));
  driver.stdout.on("data", (chunk) => driverLog.push(chunk.toString()));
  driver.stderr.on("data", (chunk) => driverLog.push(chunk.toString()));
  try {
    await waitForPort(port, driver, 15000);
    const session = await driverSession(port, pavixBinary(), ["--automation", ...args]);
    const app = new App(session, driver, folders, driverLog);
    app.startPid = processes().find((entry) => entry.parent === driver.pid && entry.name === "pavix")?.pid ?? null;
    await app.waitForBridge();
    appsOfTest.push(app);
    return app;
  } catch (error) {
    driver.kill("SIGKILL");
    error.message += `\n--- driver and app output ---\n${driverLog.join("")}`;
    throw error;
  }
}

/// Starts pavix --automation itself, with WebKit's remote inspector on a
/// free port, and WebKitWebDriver aimed at it. Unlike startApp, a new session
/// can be made after one has ended (WebKit ends a session when the page's web
/// process dies). `output` collects the app's standard output and error.
export async function startReconnectableApp({ folders = makeUserFolders(), args = [], env = {} } = {}) {
  const inspectorPort = await freePort();
  const output = [];
  const app = spawn(pavixBinary(), ["--automation", ...args], {
    env: appEnvironment(folders, { WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspectorPort}`, ...env }),
    cwd: folders.work,
    stdio: ["ignore", "pipe", "pipe"],
  });
  liveProcesses.add(app);
  app.on("exit", () => liveProcesses.delete(app));
  app.stdout.on("data", (chunk) => output.push(chunk.toString()));
  app.stderr.on("data", (chunk) => output.push(chunk.toString()));
  const driverPort = await freePort();
  let driver;
  try {
    await waitForPort(inspectorPort, app, 15000);
    driver = spawn("WebKitWebDriver", [`--port=${driverPort}`, "--host=127.0.0.1", `--target=127.0.0.1:${inspectorPort}`, "--replace-on-new-session"], {
      stdio: ["ignore", "pipe", "pipe"],
    });
    liveProcesses.add(driver);
    driver.on("exit", () => liveProcesses.delete(driver));
    driver.stdout.on("data", (chunk) => output.push(chunk.toString()));
    driver.stderr.on("data", (chunk) => output.push(chunk.toString()));
    await waitForPort(driverPort, driver, 15000);
  } catch (error) {
    app.kill("SIGKILL");
    driver?.kill("SIGKILL");
    error.message += `\n--- app output ---\n${output.join("")}`;
    throw error;
  }
  return {
    folders,
    output,
    process: app,
    /// A new session with the app's main window; stop() on it ends only the
    /// session. With `bridge` false it does not wait for the page's bridge.
    async connect({ bridge = true } = {}) {
      const session = await WebDriver.newSession({
        hostname: "127.0.0.1",
        port: driverPort,
        path: "/",
        logLevel: "silent",
        connectionRetryCount: 0,
        capabilities: { "webkitgtk:browserOptions": {} },
      });
      const connected = new App(session, driver, folders, output, { pid: app.pid });
      if (bridge) await connected.waitForBridge();
      return connected;
    },
    async stop() {
      for (const child of [driver, app]) {
        if (child.exitCode !== null || child.signalCode !== null) continue;
        child.kill("SIGTERM");
        await Promise.race([new Promise((resolve) => child.once("exit", resolve)), sleep(5000)]);
        if (child.exitCode === null && child.signalCode === null) child.kill("SIGKILL");
      }
    },
  };
}

export class App {
  /// `pid` is given for an app that the driver did not start, whose
  /// driver then outlives the session.
  constructor(session, driver, folders, log, { pid } = {}) {
    this.session = session;
    this.driver = driver;
    this.folders = folders;
    this.log = log;
    this.appPid = pid;
  }

  /// Waits until the current window's page has loaded and has the bridge.
  async waitForBridge() {
    await waitFor(
      () => this.session.executeScript("return document.readyState === 'complete' && !!window.__PAVIX__", []),
      { what: "the page bridge" },
    );
  }

  /// Runs an async function body in the page; `done(value)` ends it.
  async execAsync(body, ...args) {
    return this.session.executeAsyncScript(body, args);
  }

  async exec(body, ...args) {
    return this.session.executeScript(body, args);
  }

  /// Calls a command from the page: {ok: true, value} or {ok: false, reason}.
  /// (A result with an "error" key would read as a driver error.)
  async invoke(cmd, args) {
    try {
      return await this.invokeOnce(cmd, args);
    } catch (error) {
      error.message = `${cmd} ${JSON.stringify(args)}: ${error.message}`;
      throw error;
    }
  }

  async invokeOnce(cmd, args) {
    return this.execAsync(
      `const [cmd, args, done] = arguments;
       window.__PAVIX__.invoke(cmd, args === null ? undefined : args)
         .then((value) => done({ ok: true, value: value === undefined ? null : value }),
               (reason) => done({ ok: false, reason }));`,
      cmd,
      args === undefined ? null : args,
    );
  }

  /// Records every payload of `event` in this window in window.__events[event].
  async record(event) {
    return this.execAsync(
      `const [event, done] = arguments;
       window.__events = window.__events || {};
       window.__events[event] = window.__events[event] || [];
       window.__PAVIX__.listen(event, (payload) => window.__events[event].push(payload)).then(() => done(true), (e) => done(String(e)));`,
      event,
    );
  }

  async recorded(event) {
    return this.exec(`return (window.__events && window.__events[arguments[0]]) || [];`, event);
  }

  /// Switches the session to the window whose page has that label.
  async switchToLabel(label, timeoutMs = 10000) {
    return waitFor(
      async () => {
        for (const handle of await this.session.getWindowHandles()) {
          await this.session.switchToWindow(handle);
          const found = await this.exec("return window.__PAVIX__ ? window.__PAVIX__.windowLabel : null");
          if (found === label) {
            await this.waitForBridge();
            return handle;
          }
        }
        return null;
      },
      { timeoutMs, what: `window ${label}` },
    );
  }

  /// The process id of the pavix the driver started (read from /proc, so
  /// no process tools are needed).
  async pid() {
    if (this.appPid) return this.appPid;
    return waitFor(
      () => processes().find((entry) => entry.parent === this.driver.pid && entry.name === "pavix")?.pid ?? null,
      { what: "the pavix process" },
    );
  }

  /// The process ids of the WebKit web processes that pavix started (also
  /// those that a sandbox started for it).
  async webProcessIds() {
    const app = await this.pid();
    const all = processes();
    const parents = new Map(all.map((entry) => [entry.pid, entry.parent]));
    const descends = (pid) => {
      for (let at = parents.get(pid); at; at = parents.get(at)) if (at === app) return true;
      return false;
    };
    return all.filter((entry) => entry.name.startsWith("WebKitWebProces") && descends(entry.pid)).map((entry) => entry.pid);
  }

  /// The visible X11 windows of this app titled `title`.
  async windowIds(title = "Pavix") {
    const pid = await this.pid();
    try {
      // --all: both the process and the title (xdotool matches either by default).
      const { stdout } = await run("xdotool", ["search", "--all", "--onlyvisible", "--pid", String(pid), "--name", `^${title}$`]);
      return stdout.split(/\s+/).filter(Boolean);
    } catch {
      return [];
    }
  }

  /// Ends the session; the driver closes the app. Waits for both to end.
  /// Stopping again waits for the same end.
  stop() {
    this.stopping ??= this.stopOnce();
    return this.stopping;
  }

  async stopOnce() {
    try {
      await this.session.deleteSession();
    } catch {
      // The app may already be gone.
    }
    if (this.appPid) return;
    if (this.driver.exitCode === null) {
      this.driver.kill("SIGTERM");
      await Promise.race([new Promise((resolve) => this.driver.once("exit", resolve)), sleep(5000)]);
      if (this.driver.exitCode === null) this.driver.kill("SIGKILL");
    }
    // An app whose page crashed is no longer the session's: the driver leaves
    // it running, and it would hold the driver's output pipes open, so the
    // test file's process would never end.
    if (this.startPid && processName(this.startPid) === "pavix") {
      try {
        process.kill(this.startPid, "SIGKILL");
      } catch {
        // Already gone.
      }
    }
    this.driver.stdout?.destroy();
    this.driver.stderr?.destroy();
  }
}

/// "was running" or "had ended" (with its state letter when it was a zombie or stopped).
function processState(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
    const state = stat.slice(stat.lastIndexOf(")") + 2, stat.lastIndexOf(")") + 3);
    return state === "Z" ? "had ended (not yet reaped)" : `was running (state ${state})`;
  } catch {
    return "had ended";
  }
}

/// The command name of a running process, or null once it has ended.
function processName(pid) {
  if (!processState(pid).startsWith("was running")) return null;
  try {
    return fs.readFileSync(`/proc/${pid}/comm`, "utf8").trim();
  } catch {
    return null;
  }
}

/// Every process as {pid, parent, name}, read from /proc.
function processes() {
  const found = [];
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${entry}/stat`, "utf8");
    } catch {
      continue;
    }
    const close = stat.lastIndexOf(")");
    found.push({ pid: Number(entry), parent: Number(stat.slice(close + 2).split(" ")[1]), name: stat.slice(stat.indexOf("(") + 1, close) });
  }
  return found;
}

/// Geometry of an X11 window: {x, y, width, height}.
export async function windowGeometry(id) {
  const { stdout } = await run("xdotool", ["getwindowgeometry", "--shell", id]);
  const values = Object.fromEntries(stdout.trim().split("\n").map((line) => line.split("=")));
  return { x: Number(values.X), y: Number(values.Y), width: Number(values.WIDTH), height: Number(values.HEIGHT) };
}

export async function xdotool(...args) {
  return run("xdotool", args);
}

/// Writes a scripted-dialog file {open, save, message}; start the app with
/// env {PAVIX_DIALOG_SCRIPT: file} to use it.
export function writeDialogScript(folders, answers) {
  const file = path.join(folders.root, "dialogs.json");
  fs.writeFileSync(file, JSON.stringify({ open: [], save: [], message: [], ...answers }));
  return file;
}

/// Runs pavix once without the driver (a second launch, a start without a
/// display): {code, stdout, stderr}.
export function runPavix({ folders, args = [], env, cwd, timeoutMs = 20000 }) {
  return new Promise((resolve, reject) => {
    const child = spawn(pavixBinary(), args, { env: env ?? appEnvironment(folders), cwd: cwd ?? folders.work, stdio: ["ignore", "pipe", "pipe"] });
    let stdout = "";
    let stderr = "";
    child.stdout.on("data", (chunk) => (stdout += chunk));
    child.stderr.on("data", (chunk) => (stderr += chunk));
    const timer = setTimeout(() => {
      child.kill("SIGKILL");
      reject(new Error(`pavix ${args.join(" ")} did not end; stderr: ${stderr}`));
    }, timeoutMs);
    child.on("exit", (code) => {
      clearTimeout(timer);
      resolve({ code, stdout, stderr });
    });
  });
}

/// Drags `files` from a helper window onto the screen point `to` with the
/// real pointer (X drag and drop, as a file manager would). With `away` the
/// pointer goes back to the helper window before the release, so nothing is dropped on `to`.
export async function dragFiles(files, to, { away = false } = {}) {
  const helper = path.join(path.dirname(pavixBinary()), "pavix-e2e-drag-source");
  const from = { x: to.x > 800 ? 40 : 1400, y: 40 };
  const source = spawn(helper, [String(from.x), String(from.y), ...files], { stdio: ["ignore", "pipe", "inherit"] });
  try {
    await new Promise((resolve, reject) => {
      source.stdout.on("data", (chunk) => chunk.toString().includes("ready") && resolve());
      source.on("exit", (code) => reject(new Error(`drag source exited with ${code}`)));
    });
    await sleep(300);
    const start = { x: from.x + 60, y: from.y + 60 };
    await xdotool("mousemove", String(start.x), String(start.y));
    await sleep(100);
    await xdotool("mousedown", "1");
    const steps = 12;
    for (let i = 1; i <= steps; i++) {
      const x = Math.round(start.x + ((to.x - start.x) * i) / steps);
      const y = Math.round(start.y + ((to.y - start.y) * i) / steps);
      await xdotool("mousemove", String(x), String(y));
      await sleep(40);
    }
    await sleep(200);
    if (away) {
      for (let i = 1; i <= steps; i++) {
        const x = Math.round(to.x + ((start.x - to.x) * i) / steps);
        const y = Math.round(to.y + ((start.y - to.y) * i) / steps);
        await xdotool("mousemove", String(x), String(y));
        await sleep(40);
      }
      await sleep(200);
    }
    await xdotool("mouseup", "1");
    await sleep(300);
  } finally {
    source.kill("SIGTERM");
  }
}
