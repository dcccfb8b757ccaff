#!/usr/bin/env bash
# Command round trip in the real web view against fetch() of the same bytes
# from the app's own scheme, in the same view and run. The channel it
# measures with is only in a build configured with PAVIX_BENCH_CHANNEL, so
# the benchmark builds one of its own in BUILD_DIR/bench-channel.
# Usage: bench/roundtrip/run.sh BUILD_DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
bench_build="$build/bench-channel"
cmake -S "$root" -B "$bench_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPAVIX_BENCH_CHANNEL=ON >/dev/null
cmake --build "$bench_build" -j "$(nproc)" --target pavix >/dev/null
exec bash "$here/../in-app.sh" "$here/roundtrip.mjs" "$bench_build" "${@:2}"
