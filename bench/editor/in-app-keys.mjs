// Pieces of the benchmarks that drive the real application: key timings and memory.
import fs from "node:fs";
import { javascriptRows } from "./generate.mjs";

/// Writes a JavaScript file of `size` bytes, ending in a line break.
export function writeRowsFile(file, size) {
  let text = "";
  for (let rows = 1_000; text.length < size; rows *= 2) text = javascriptRows(rows);
  fs.writeFileSync(file, text.slice(0, size - 1) + "\n");
}

/// Page script: clears the key timings and, once per page, times every key
/// from its event to the frame after it into window.__keyLatencies.
export const KEY_TIMER = `
  window.__keyLatencies = [];
  if (!window.__keyTimer) {
    window.__keyTimer = true;
    window.addEventListener('keydown', () => {
      const start = performance.now();
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => window.__keyLatencies.push(performance.now() - start);
        channel.port2.postMessage(0);
      });
    }, true);
  }
`;

/// Page script (argument: "top", "middle" or "end"): puts the caret at the
/// document's start, at the start of the row after its middle, or at its end,
/// and starts the key timer above.
export const PLACE_CARET = `
  const [where] = arguments;
  const area = document.getElementById('editor');
  const value = area.value;
  const pos = where === 'top' ? 0 : where === 'end' ? value.length : value.indexOf('\\n', Math.floor(value.length / 2)) + 1;
  area.focus();
  area.setSelectionRange(pos, pos);
  area.dispatchEvent(new Event('select'));
  ${KEY_TIMER}
  return true;`;

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/// Asks the page until a script answers true; the page may be busy meanwhile.
export async function untilTrue(app, script, what, limitMs = 5 * 60 * 1000) {
  const deadline = Date.now() + limitMs;
  while (Date.now() < deadline) {
    try {
      if (await app.exec(script)) return;
    } catch {
      // The page is busy; ask again.
    }
    await pause(100);
  }
  throw new Error(`bench: no ${what} within ${limitMs / 1000} s`);
}

/// Types `count` keys one at a time ("x", with every fifth a Backspace), each
/// once the page has timed the one before; returns the page's timings.
export async function typeTimedKeys(app, count) {
  for (let i = 0; i < count; i++) {
    const key = i % 5 === 4 ? "\uE003" : "x";
    await app.session.performActions([{ type: "key", id: "keyboard", actions: [{ type: "keyDown", value: key }, { type: "keyUp", value: key }] }]);
    await app.session.releaseActions();
    await untilTrue(app, `return window.__keyLatencies.length > ${i}`, "key");
  }
  return app.exec("return window.__keyLatencies");
}

/// Resident memory of the app's web processes, in bytes.
export async function webMemory(app) {
  let total = 0;
  for (const pid of await app.webProcessIds()) {
    const status = fs.readFileSync(`/proc/${pid}/status`, "utf8");
    total += Number(/VmRSS:\s+(\d+) kB/.exec(status)?.[1] ?? 0) * 1024;
  }
  return total;
}
