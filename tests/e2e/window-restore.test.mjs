// The main window takes back its stored size, place and maximized state at
// start; a stored place that is out of range is centred and forgotten.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { promisify } from "node:util";
import { makeUserFolders, sleep, startApp, waitFor } from "./harness.mjs";

const run = promisify(execFile);

function storedState(fields) {
  return {
    openPaths: [],
    activePath: null,
    sessionTabs: [],
    activeTabId: null,
    windowWidth: null,
    windowHeight: null,
    windowX: null,
    windowY: null,
    windowMaximized: null,
    workspacePath: null,
    sidebarWidth: null,
    ...fields,
  };
}

function stateFile(folders) {
  return path.join(folders.data, "com.pavix.desktop", "editor-state.json");
}

function writeState(folders, fields) {
  const file = stateFile(folders);
  fs.mkdirSync(path.dirname(file), { recursive: true, mode: 0o700 });
  const text = JSON.stringify(storedState(fields));
  fs.writeFileSync(file, text);
  return text;
}

// Every distinct content the state file has while `during` runs.
async function watchState(folders, during) {
  const seen = [];
  let watching = true;
  const poll = (async () => {
    while (watching) {
      try {
        const text = fs.readFileSync(stateFile(folders), "utf8");
        if (seen[seen.length - 1] !== text) seen.push(text);
      } catch {
        // Between a replacement's steps the file is always there; missing only before the first write.
      }
      await sleep(2);
    }
  })();
  try {
    return { result: await during(), seen };
  } finally {
    watching = false;
    await poll;
  }
}

async function mainWindow(app) {
  const [id] = await waitFor(async () => {
    const ids = await app.windowIds("Pavix");
    return ids.length === 1 ? ids : null;
  }, { what: "one window titled Pavix" });
  return id;
}

// The frame around a client window: {left, right, top, bottom}.
async function frameExtents(id) {
  const { stdout } = await run("xprop", ["-id", id, "_NET_FRAME_EXTENTS"]);
  const numbers = stdout.split("=")[1]?.split(",").map((value) => Number(value.trim()));
  if (!numbers || numbers.length !== 4) return null;
  const [left, right, top, bottom] = numbers;
  return { left, right, top, bottom };
}

// The client window's absolute place and size on the screen, from the X
// server itself (xdotool's position counts a reparenting frame twice).
async function clientGeometry(id) {
  const { stdout } = await run("xwininfo", ["-id", id]);
  const value = (label) => Number(stdout.match(new RegExp(`${label}:\\s+(-?\\d+)`))[1]);
  return { x: value("Absolute upper-left X"), y: value("Absolute upper-left Y"), width: value("Width"), height: value("Height") };
}

async function netWmState(id) {
  const { stdout } = await run("xprop", ["-id", id, "_NET_WM_STATE"]);
  return stdout;
}

test("the stored inner size and frame position are applied", async () => {
  const folders = makeUserFolders();
  const original = writeState(folders, { windowWidth: 900, windowHeight: 650, windowX: 150, windowY: 120, windowMaximized: false });
  const app = await startApp({ folders });
  const id = await mainWindow(app);
  const placed = await waitFor(async () => {
    const geometry = await clientGeometry(id);
    const frame = await frameExtents(id);
    if (!frame) return null;
    return geometry.width === 900 && geometry.height === 650 && geometry.x - frame.left === 150 && geometry.y - frame.top === 120
      ? { geometry, frame }
      : null;
  }, { what: "900x650 with the frame at 150,120", timeoutMs: 10000 });
  assert.ok(placed.frame.top > 0, "the window manager drew a frame");
  assert.deepEqual(await app.invoke("window|inner_size"), { ok: true, value: { width: 900, height: 650 } });
  assert.deepEqual(await app.invoke("window|outer_position"), { ok: true, value: { x: 150, y: 120 } });
  assert.doesNotMatch(await netWmState(id), /MAXIMIZED/);
  // A position in range is not written back by the restore.
  const text = fs.readFileSync(stateFile(folders), "utf8");
  assert.ok(text === original || JSON.parse(text).windowX !== null, text);
});

test("a stored maximized state maximizes the window", async () => {
  const folders = makeUserFolders();
  writeState(folders, { windowWidth: 800, windowHeight: 600, windowMaximized: true });
  const app = await startApp({ folders });
  const id = await mainWindow(app);
  await waitFor(async () => /MAXIMIZED_VERT/.test(await netWmState(id)) && /MAXIMIZED_HORZ/.test(await netWmState(id)), {
    what: "a maximized window",
  });
  assert.deepEqual(await app.invoke("window|is_maximized"), { ok: true, value: true });
});

test("a position out of range is saved away, the rest of the record kept", async () => {
  const folders = makeUserFolders();
  const kept = { windowWidth: 700, windowHeight: 500, windowMaximized: false, workspacePath: folders.work, sidebarWidth: 260, openPaths: ["/x"] };
  writeState(folders, { ...kept, windowX: 30000, windowY: 40 });
  const { result: app, seen } = await watchState(folders, () => startApp({ folders }));

  // The first change of the file is the restore's: the same record without the position.
  assert.ok(seen.length >= 2, JSON.stringify(seen));
  assert.equal(seen[1], JSON.stringify(storedState({ ...kept, windowX: null, windowY: null })) + "\n");
  const id = await mainWindow(app);
  const geometry = await waitFor(async () => {
    const now = await clientGeometry(id);
    return now.width === 700 && now.height === 500 ? now : null;
  }, { what: "the stored size" });
  assert.ok(geometry.x < 30000);
});

// A window moved out of range is centred by the size it was just given, not
// by the configured size it had before.
test("a window with a position out of range is centred at its stored size", async () => {
  const folders = makeUserFolders();
  writeState(folders, { windowWidth: 700, windowHeight: 500, windowX: -30000, windowY: 40, windowMaximized: false });
  const app = await startApp({ folders });
  const id = await mainWindow(app);
  const { stdout } = await run("xdotool", ["getdisplaygeometry"]);
  const [screenWidth, screenHeight] = stdout.trim().split(/\s+/).map(Number);
  const centred = await waitFor(async () => {
    const geometry = await clientGeometry(id);
    const frame = await frameExtents(id);
    if (!frame || geometry.width !== 700) return null;
    const centreX = geometry.x - frame.left + (geometry.width + frame.left + frame.right) / 2;
    const centreY = geometry.y - frame.top + (geometry.height + frame.top + frame.bottom) / 2;
    return Math.abs(centreX - screenWidth / 2) <= 30 && Math.abs(centreY - screenHeight / 2) <= 40 ? { centreX, centreY } : null;
  }, { what: "a window centred on the screen", timeoutMs: 5000 });
  assert.ok(centred);
});
