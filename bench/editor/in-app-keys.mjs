// Pieces of the benchmarks that drive the real application: key timings and memory.
import fs from "node:fs";
import { javascriptRows } from "./generate.mjs";

/// Writes a JavaScript file of `size` bytes, ending in a line break.
export function writeRowsFile(file, size) {
  let text = "";
  for (let rows = 1_000; text.length < size; rows *= 2) text = javascriptRows(rows);
  fs.writeFileSync(file, text.slice(0, size - 1) + "\n");
}

/// A page script that clears the timings in window[list] and, once per page,
/// times every key from its event to the frame after it into that list;
/// with `keysAlone`, a modifier pressed alone is not timed.
function keyTimer(list, keysAlone) {
  return `
  window.${list} = [];
  if (!window.${list}Timer) {
    window.${list}Timer = true;
    window.addEventListener('keydown', (event) => {
      if (${keysAlone} && ['Control', 'Shift', 'Alt', 'Meta'].includes(event.key)) return;
      const start = performance.now();
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => window.${list}.push(performance.now() - start);
        channel.port2.postMessage(0);
      });
    }, true);
  }
`;
}

/// The web processes' resident memory by kind of mapping, in bytes: the
/// engine's anonymous memory (its JavaScript heap and its allocator's pages,
/// which hold the strings), the C library's heap, shared memory (the painter's
/// buffers), the graphics device's, and mapped files.
export async function webMemoryByKind(app) {
  const kinds = { anonymous: 0, "C heap": 0, shared: 0, graphics: 0, files: 0 };
  for (const pid of await app.webProcessIds()) {
    let kind = "anonymous";
    for (const line of fs.readFileSync(`/proc/${pid}/smaps`, "utf8").split("\n")) {
      const head = /^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \d+\s*(.*)$/.exec(line);
      if (head) {
        const name = head[1];
        kind = !name || name.startsWith("[anon") || name === "[stack]" ? "anonymous" : name === "[heap]" ? "C heap" : name.startsWith("/memfd:") || name.startsWith("/dev/shm") || name.includes("(deleted)") ? "shared" : name.startsWith("/dev/dri") ? "graphics" : name.startsWith("[") ? "anonymous" : "files";
        continue;
      }
      const rss = /^Rss:\s+(\d+) kB/.exec(line);
      if (rss) kinds[kind] += Number(rss[1]) * 1024;
    }
  }
  return kinds;
}

/// Page script: times every key into window.__keyLatencies.
export const KEY_TIMER = keyTimer("__keyLatencies", false);

/// Page script part: `findFrom(at, needle)`, where `needle` is next found
/// from the document offset `at` on (-1 if not near), read in the text
/// area's own text (in light mode its window, moved to `at`): a search in
/// the whole document would make the engine copy a document held in pieces
/// whole, which typing never does, and the figures would weigh that copy.
const FIND_NEAR = `
  const native = (name) => Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, name).get.call(area);
  const findFrom = (at, needle) => {
    area.setSelectionRange(at, at);
    const found = native('value').indexOf(needle, native('selectionStart'));
    return found < 0 ? -1 : at + found - native('selectionStart');
  };`;

/// Page script (argument: "top", "middle" or "end"): puts the caret at the
/// document's start, at the start of the row after its middle, or at its end,
/// and starts the key timer above.
export const PLACE_CARET = `
  const [where] = arguments;
  const area = document.getElementById('editor');
  const length = area.value.length;
  ${FIND_NEAR}
  const pos = where === 'top' ? 0 : where === 'end' ? length : findFrom(Math.floor(length / 2), '\\n') + 1;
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

/// Page script: times every key other than a modifier alone into
/// window.__editLatencies (Ctrl+Z counts as the z).
export const EDIT_TIMER = keyTimer("__editLatencies", true);

/// Page script (argument: "top", "middle" or "end"): puts the caret at the end
/// of the first indented row from the document's start, its middle, or the
/// start of its last thousand rows, and starts the edit timer.
export const PLACE_CARET_INDENTED = `
  const [where] = arguments;
  const area = document.getElementById('editor');
  const length = area.value.length;
  ${FIND_NEAR}
  const from = where === 'top' ? 0 : where === 'end' ? findFrom(length - 40000, '\\n') : Math.floor(length / 2);
  const row = findFrom(from, '\\n  const result') + 1;
  const pos = findFrom(row, '\\n');
  area.focus();
  area.setSelectionRange(pos, pos);
  area.dispatchEvent(new Event('select'));
  ${EDIT_TIMER}
  return pos;`;

const CTRL = "\uE009";
const SHIFT = "\uE008";
const EDIT_KEYS = {
  enter: [["\uE007"]],
  pair: [["("]],
  tab: [["\uE004"]],
  undo: [[CTRL, "z"]],
  redo: [[CTRL, SHIFT, "z"]],
  copyRows: [[SHIFT, "\uE015"], [SHIFT, "\uE015"], [SHIFT, "\uE015"], [CTRL, "c"], ["\uE015"]],
  paste: [[CTRL, "v"]],
  cut: [[CTRL, "x"]],
  tabRows: [[SHIFT, "\uE015"], [SHIFT, "\uE015"], ["\uE004"]],
};

/// Presses one chord: its keys down in order, then up in reverse.
async function chord(app, keys) {
  const actions = [...keys.map((value) => ({ type: "keyDown", value })), ...[...keys].reverse().map((value) => ({ type: "keyUp", value }))];
  await app.session.performActions([{ type: "key", id: "keyboard", actions }]);
  await app.session.releaseActions();
}

/// Presses the chords of a named edit and waits for the page to time its
/// last key; returns that key's time.
export async function timedEdit(app, name) {
  const chords = EDIT_KEYS[name];
  const before = await app.exec("return window.__editLatencies.length");
  for (const keys of chords) await chord(app, keys);
  const count = before + chords.length;
  await untilTrue(app, `return window.__editLatencies.length >= ${count}`, name);
  return app.exec(`return window.__editLatencies[${count - 1}]`);
}

/// The edits the editor makes itself, timed one at a time at a caret placed
/// by PLACE_CARET_INDENTED: Enter on an indented row, a typed "(" that pairs,
/// Tab, undo and redo of each, a paste of three rows and its undo and redo,
/// Tab over three selected rows and its undo.
/// Returns the times by edit; `rounds` repeats the series.
export async function timeEdits(app, where, rounds = 1) {
  const times = {};
  const note = (name, ms) => (times[name] ??= []).push(ms);
  for (let round = 0; round < rounds; round++) {
    await app.exec(PLACE_CARET_INDENTED, where);
    await pause(400);
    note("Enter", await timedEdit(app, "enter"));
    note("typed ( that pairs", await timedEdit(app, "pair"));
    note("Tab", await timedEdit(app, "tab"));
    note("undo of Tab", await timedEdit(app, "undo"));
    note("undo of the pair", await timedEdit(app, "undo"));
    note("undo of Enter", await timedEdit(app, "undo"));
    note("redo of Enter", await timedEdit(app, "redo"));
    note("redo of the pair", await timedEdit(app, "redo"));
    await timedEdit(app, "copyRows");
    note("paste of three rows", await timedEdit(app, "paste"));
    note("undo of the paste", await timedEdit(app, "undo"));
    note("redo of the paste", await timedEdit(app, "redo"));
    note("Tab over three rows", await timedEdit(app, "tabRows"));
    note("undo of Tab over three rows", await timedEdit(app, "undo"));
    await pause(300);
  }
  return times;
}

/// Page script (arguments: where, rows): selects `rows` rows from the caret
/// placed as PLACE_CARET_INDENTED does.
export const SELECT_ROWS = `
  const [where, rows] = arguments;
  const area = document.getElementById('editor');
  const value = area.value;
  const from = where === 'top' ? 0 : where === 'end' ? value.lastIndexOf('\\n', value.length - 400000) : Math.floor(value.length / 2);
  const start = value.indexOf('\\n', from) + 1;
  let end = start;
  for (let i = 0; i < rows; i++) end = value.indexOf('\\n', end) + 1;
  area.focus();
  area.setSelectionRange(start, end);
  area.dispatchEvent(new Event('select'));
  ${EDIT_TIMER}
  return [start, end];`;

// Page script: from each key (not a modifier alone) or each call of
// window.__phaseStart() on, notes the time of its handlers (from the first
// capturing listener to the last bubbling one; the input event's apart),
// the timers that ran before its frame, every frame callback until
// the frame, the style and layout a read at the end of the frame's callbacks
// forces, and the end of the frame; window.__phases holds one record each.
export const PHASE_TIMER = `
  if (!window.__phasesOn) {
    window.__phasesOn = true;
    window.__phases = [];
    const raf = window.requestAnimationFrame.bind(window);
    let current = null;
    window.requestAnimationFrame = (fn) => raf((time) => {
      const t = performance.now();
      try { fn(time); } finally { if (current && !current.framed) current.callbacks += performance.now() - t; }
    });
    // Timers that run between a key and its frame (a put-off redraw, a catch-up, a save).
    const timeout = window.setTimeout.bind(window);
    window.setTimeout = (fn, ms, ...rest) => timeout(typeof fn !== 'function' ? fn : (...args) => {
      const t = performance.now();
      try { fn(...args); } finally {
        const spent = performance.now() - t;
        if (current && !current.framed) {
          current.timers += spent;
          // The dearer timers by the start of their source, to tell them apart.
          if (spent >= 2) current.timerSources.push(spent.toFixed(0) + ' ms ' + String(fn).slice(0, 70));
        }
      }
    }, ms, ...rest);
    const elements = () => document.getElementsByTagName('*').length;
    const close = () => {
      const record = current;
      // Registered last: runs after the callbacks the handlers asked for.
      raf(() => {
        record.framed = true;
        const t = performance.now();
        void document.body.offsetHeight;
        void document.getElementById('editor').getBoundingClientRect();
        record.layout = performance.now() - t;
        record.frameAt = t - record.start;
        const channel = new MessageChannel();
        channel.port1.onmessage = () => {
          record.total = performance.now() - record.start;
          record.elementsAfter = elements();
          window.__phases.push(record);
          if (current === record) current = null;
        };
        channel.port2.postMessage(0);
      });
    };
    window.__phaseStart = (name) => {
      current = { name, start: performance.now(), handlers: 0, input: 0, keyup: 0, timers: 0, timerSources: [], callbacks: 0, elementsBefore: elements() };
      close();
    };
    const modifier = (event) => ['Control', 'Shift', 'Alt', 'Meta'].includes(event.key);
    window.addEventListener('keydown', (event) => {
      if (modifier(event)) return;
      window.__phaseStart(event.key);
      current.handlerStart = performance.now();
    }, true);
    window.addEventListener('keydown', (event) => {
      if (!modifier(event) && current) current.handlers = performance.now() - current.handlerStart;
    });
    // Typing: the text's change comes in the input event between keydown and keyup.
    window.addEventListener('beforeinput', () => {
      if (current) current.inputStart = performance.now();
    }, true);
    window.addEventListener('input', () => {
      if (current && current.inputStart) current.input = performance.now() - current.inputStart;
    });
    window.addEventListener('keyup', (event) => {
      if (!modifier(event) && current) current.keyupStart = performance.now();
    }, true);
    window.addEventListener('keyup', (event) => {
      if (!modifier(event) && current && current.keyupStart) current.keyup = performance.now() - current.keyupStart;
    });
  }
  window.__phases.length = 0;
  return true;`;

/// One phase record as a line of text.
export function phaseLine(r) {
  const rest = r.total - r.frameAt;
  return `${r.name.padEnd(10)} total ${r.total.toFixed(0).padStart(4)} ms: keydown ${r.handlers.toFixed(0).padStart(4)}, input ${(r.input ?? 0).toFixed(0).padStart(3)}, keyup ${r.keyup.toFixed(0).padStart(3)}, timers ${(r.timers ?? 0).toFixed(0).padStart(3)}, ` +
    `frame callbacks ${r.callbacks.toFixed(0).padStart(3)}, frame at ${r.frameAt.toFixed(0).padStart(4)}, style+layout ${r.layout.toFixed(0).padStart(4)}, ` +
    `then to the frame's end ${(rest - r.layout).toFixed(0).padStart(4)}; elements ${r.elementsBefore} -> ${r.elementsAfter}` +
    (r.timerSources?.length ? `\n      timers: ${r.timerSources.join(" | ")}` : "");
}
