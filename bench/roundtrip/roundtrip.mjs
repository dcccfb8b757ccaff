// The page's command round trip against fetch() from the app's own scheme:
// a trivial command (p50, p99) and a 10 MiB string reply, each as a ratio to
// fetching the same bytes in the same view. The bench-only reply command and
// the /__bench/N resource exist only in a build with the benchmark channel
// (run.sh makes one) and with the "bench" setting on.
import { startApp } from "../../tests/e2e/harness.mjs";

const TRIVIAL_SAMPLES = Number(process.env.SAMPLES ?? 200);
const TRIVIAL_BATCH = 20;
const LARGE_ROUNDS = Number(process.env.LARGE_ROUNDS ?? 9);
const LARGE_BYTES = 10 * 1024 * 1024;

const app = await startApp({ env: { PAVIX_BENCH: "1", NO_AT_BRIDGE: "1" } });
try {
  await app.session.setTimeouts(0, 300000, 300000);
  // Times `rounds` calls of two functions, interleaved so both see the same
  // conditions; returns each one's sorted durations in milliseconds.
  // Times `rounds` samples of each way, interleaved so both see the same
  // conditions. A sample is `batch` calls in a row, divided by `batch`: the
  // page's clock here ticks in whole milliseconds, coarser than one small call.
  const measureOnce = (rounds, batch, warmup, command, args, fetchPath, check) =>
    app.execAsync(
      `const [rounds, batch, warmup, command, args, fetchPath, check, done] = arguments;
       (async () => {
         const bridge = window.__PAVIX__;
         const viaCommand = async () => {
           const value = await bridge.invoke(command, args);
           if (check === "length" ? value.length !== args.size : JSON.stringify(value) !== "[]") throw new Error("bad reply");
         };
         const viaFetch = async () => {
           const text = await (await fetch(fetchPath)).text();
           if (text.length !== Number(fetchPath.split("/").pop())) throw new Error("bad fetch");
         };
         const sample = async (way) => {
           const start = performance.now();
           for (let i = 0; i < batch; i++) await way();
           return (performance.now() - start) / batch;
         };
         for (let i = 0; i < warmup; i++) { await viaCommand(); await viaFetch(); }
         const times = { command: [], fetch: [] };
         for (let i = 0; i < rounds; i++) {
           times.command.push(await sample(viaCommand));
           times.fetch.push(await sample(viaFetch));
         }
         done(times);
       })().catch((reason) => done({ failed: String(reason) }));`,
      rounds,
      batch,
      warmup,
      command,
      args,
      fetchPath,
      check,
    );
  // Large rounds go one call at a time, so no single call outlasts the
  // driver's request time-out.
  const measure = async (rounds, perCall, batch, command, args, fetchPath, check) => {
    const all = { command: [], fetch: [] };
    for (let done = 0; done < rounds; done += perCall) {
      const part = await measureOnce(Math.min(perCall, rounds - done), batch, done === 0 ? Math.min(20, perCall) : 0, command, args, fetchPath, check);
      if (part.failed) throw new Error(part.failed);
      all.command.push(...part.command);
      all.fetch.push(...part.fetch);
    }
    all.command.sort((a, b) => a - b);
    all.fetch.sort((a, b) => a - b);
    return all;
  };
  const quantile = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  const fixed = (ms) => ms.toFixed(3);

  // The trivial command answers "[]": the same two bytes are fetched.
  const trivial = await measure(TRIVIAL_SAMPLES, 50, TRIVIAL_BATCH, "initial_file_paths", {}, "/__bench/2", "empty");
  const large = await measure(LARGE_ROUNDS, 1, 1, "bench_payload", { size: LARGE_BYTES }, `/__bench/${LARGE_BYTES}`, "length");

  console.log("command round trip in the web view (ratio = command time / fetch() of the same bytes; below 1 is faster)");
  for (const [name, q] of [["p50", 0.5], ["p99", 0.99]]) {
    const command = quantile(trivial.command, q);
    const fetched = quantile(trivial.fetch, q);
    console.log(
      `  trivial command ${name} (per call, batches of ${TRIVIAL_BATCH}): ${fixed(command)} ms vs fetch ${fixed(fetched)} ms, ratio ${(command / fetched).toFixed(2)}`,
    );
  }
  const command = quantile(large.command, 0.5);
  const fetched = quantile(large.fetch, 0.5);
  console.log(`  10 MiB string reply p50: ${fixed(command)} ms vs fetch ${fixed(fetched)} ms, ratio ${(command / fetched).toFixed(2)}`);
} finally {
  await app.stop();
}
