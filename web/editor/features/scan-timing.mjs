// Timing of a scan on inputs of two sizes, for tests that a scan stays
// linear: the least of several runs, so one slow run (a collection, the
// compiler) does not decide.

/// The least time in milliseconds of `runs` calls of `scan` on `input`.
export function leastTime(scan, input, runs = 7) {
  scan(input);
  let least = Infinity;
  for (let i = 0; i < runs; i++) {
    const started = performance.now();
    scan(input);
    least = Math.min(least, performance.now() - started);
  }
  return least;
}

/// The time on the long input and its ratio to the time on the short one
/// (which counts at least 0.05 ms, below what a timer tells apart).
export function growth(scan, short, long) {
  const shortTime = Math.max(leastTime(scan, short), 0.05);
  const longTime = leastTime(scan, long);
  return { longTime, ratio: longTime / shortTime };
}
