// Pieces of the benchmarks that time keys in the real application.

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
