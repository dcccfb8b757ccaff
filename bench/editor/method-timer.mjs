// Page scripts that add up the time spent in each method of the editor's
// parts on its test page: a tool for finding costs, not a benchmark.

// Wraps every method of the editor's parts (and the functions of its host
// and features, plain objects) to add up its time and calls in window.__prof;
// the calls of 8 ms or more go into window.__slow with their start and depth.
export const COUNT_CALLS = `window.__prof = {};
window.__slow = [];
let depth = 0;
const parts = window.pavixEditorTest.editor.parts;
for (const [name, part] of Object.entries(parts)) {
  if (!part || typeof part !== "object") continue;
  const wrap = (key) => {
    const fn = part[key];
    const label = name + "." + key;
    part[key] = function (...args) {
      const t = performance.now();
      depth++;
      try { return fn.apply(this, args); } finally {
        depth--;
        const e = window.__prof[label] ??= { ms: 0, calls: 0, max: 0 };
        const took = performance.now() - t;
        if (took >= 8) window.__slow.push({ label, at: t, ms: took, depth });
        e.ms += took; e.calls++; e.max = Math.max(e.max, took);
      }
    };
  };
  let proto = Object.getPrototypeOf(part);
  if (proto === Object.prototype) {
    for (const key of Object.keys(part)) if (typeof part[key] === "function") wrap(key);
    continue;
  }
  const seen = new Set();
  while (proto && proto !== Object.prototype) {
    for (const key of Object.getOwnPropertyNames(proto)) {
      if (key === "constructor" || seen.has(key)) continue;
      const d = Object.getOwnPropertyDescriptor(proto, key);
      if (!d || typeof d.value !== "function") continue;
      seen.add(key);
      wrap(key);
    }
    proto = Object.getPrototypeOf(proto);
  }
}
`;

/// The 30 costliest methods so far, one line each, with the longest single call.
export const REPORT_CALLS = () =>
  Object.entries(window.__prof ?? {})
    .sort((a, b) => b[1].ms - a[1].ms)
    .slice(0, 30)
    .map(([k, v]) => `${v.ms.toFixed(0).padStart(6)} ms ${String(v.calls).padStart(5)}x ${v.max.toFixed(0).padStart(5)} ms longest  ${k}`)
    .join("\n");

/// The slow calls (inner ones indented under the call they were made in) and the keys (their event and frame), in the order they came.
export const REPORT_TIMELINE = () => {
  const events = [
    ...(window.__slow ?? []).map((c) => ({ at: c.at, depth: c.depth, line: `${"  ".repeat(c.depth)}${c.ms.toFixed(0).padStart(5)} ms  ${c.label}` })),
    ...(window.benchKeyTimes ?? []).map((k, i) => ({ at: k.start, line: `key ${i + 1}: ${(k.end - k.start).toFixed(0)} ms to its frame` })),
  ].sort((a, b) => a.at - b.at || (a.depth ?? -1) - (b.depth ?? -1));
  const origin = events.length ? events[0].at : 0;
  return events.map((e) => `${(e.at - origin).toFixed(0).padStart(7)}  ${e.line}`).join("\n");
};
