// Helpers of the window suites: finding the windows the page made, the tab
// menu's "Open in new window", drags that leave the window, and the state
// files a test compares.
import fs from "node:fs";
import path from "node:path";
import { sleep, waitFor, xdotool } from "./harness.mjs";
import { click, names, stateFolder, tabBox, waitForNames } from "./documents-support.mjs";

/// The labels of the app's windows, as the host lists them.
export async function windowLabels(app) {
  const answer = await app.invoke("window|get_all_windows");
  if (!answer.ok) throw new Error(`window|get_all_windows: ${answer.reason}`);
  return answer.value;
}

/// Switches the session to the first window whose label begins with `prefix`; answers its label.
export async function switchToPrefix(app, prefix, timeoutMs = 15000) {
  return waitFor(
    async () => {
      for (const handle of await app.session.getWindowHandles()) {
        await app.session.switchToWindow(handle);
        const label = await app.exec("return window.__PAVIX__ ? window.__PAVIX__.windowLabel : null").catch(() => null);
        if (typeof label === "string" && label.startsWith(prefix)) {
          await app.waitForBridge();
          await waitFor(() => app.exec("return document.documentElement.dataset.pageStarted === 'true'"), { what: `${label} started` });
          return label;
        }
      }
      return null;
    },
    { timeoutMs, what: `a window ${prefix}…` },
  );
}

/// The screen point (physical pixels) of a point of the page (CSS pixels).
export async function screenPoint(app, { x, y }) {
  const inner = await app.invoke("window|inner_position");
  if (!inner.ok) throw new Error(`window|inner_position: ${inner.reason}`);
  const origin = inner.value;
  const ratio = await app.exec("return window.devicePixelRatio || 1");
  return { x: origin.x + Math.round(x * ratio), y: origin.y + Math.round(y * ratio) };
}

/// "Open in new window" from the tab's menu, opened with a real right click.
export async function openInNewWindow(app, name) {
  const at = await screenPoint(app, await tabBox(app, name));
  await xdotool("mousemove", "--sync", String(at.x), String(at.y));
  await xdotool("click", "3");
  await waitFor(() => app.exec("return !document.getElementById('tab-context-menu').hidden"), { what: "the tab menu" });
  await click(app, '#tab-context-menu [data-action="open-new-window"]');
}

/// Tears the tab off by its menu and switches to the new window once it shows
/// the tab; answers the new window's label.
export async function tearOff(app, name) {
  await openInNewWindow(app, name);
  const label = await switchToPrefix(app, "detached-");
  await waitForNames(app, [name]);
  return label;
}

/// A window's outer frame in physical pixels: {x, y, width, height}.
export async function frameOf(app, label) {
  const position = await app.invoke("window|outer_position", { label });
  const size = await app.invoke("window|outer_size", { label });
  if (!position.ok || !size.ok) throw new Error(`no frame for ${label}: ${position.reason ?? size.reason}`);
  return { ...position.value, ...size.value };
}

/// Presses a tab with the real pointer and drags it to the screen point `to`
/// in steps, calling `during` with the pointer at the last step before the
/// release (the pointer is then outside the window, where the page still hears it).
export async function dragTabToScreen(app, name, to, { during } = {}) {
  const from = await screenPoint(app, await tabBox(app, name));
  await xdotool("mousemove", "--sync", String(from.x), String(from.y));
  await xdotool("mousedown", "1");
  const steps = 12;
  for (let i = 1; i <= steps; i++) {
    await xdotool("mousemove", "--sync", String(Math.round(from.x + ((to.x - from.x) * i) / steps)), String(Math.round(from.y + ((to.y - from.y) * i) / steps)));
    await sleep(40);
  }
  if (during) await during();
  await xdotool("mouseup", "1");
  await sleep(150);
}

/// The bytes of the state files (the session manifest and the app state), to compare later.
export function stateFiles(folders) {
  const folder = stateFolder(folders);
  const read = (file) => (fs.existsSync(file) ? fs.readFileSync(file, "utf8") : null);
  return {
    manifest: read(path.join(folder, "editor-session", "manifest.json")),
    state: read(path.join(folder, "editor-state.json")),
  };
}

export { names };
