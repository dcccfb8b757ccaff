// Page scripts that add up the time spent in each method of the editor's
// parts on its test page: a tool for finding costs, not a benchmark.

// Wraps every method of the editor's parts (and the functions of its host
// and features, plain objects) to add up its time and calls in window.__prof.
export const COUNT_CALLS = `window.__prof = {};
const parts = window.pavixEditorTest.editor.parts;
for (const [name, part] of Object.entries(parts)) {
  if (!part || typeof part !== "object") continue;
  const wrap = (key) => {
    const fn = part[key];
    const label = name + "." + key;
    part[key] = function (...args) {
      const t = performance.now();
      try { return fn.apply(this, args); } finally {
        const e = window.__prof[label] ??= { ms: 0, calls: 0, max: 0 };
        const took = performance.now() - t;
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
