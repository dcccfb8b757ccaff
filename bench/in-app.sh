#!/usr/bin/env bash
# Runs a benchmark script that drives the real application: finds the build,
# installs the end-to-end suite's WebDriver client if missing, and starts the
# script under Xvfb unless a display is set.
# Usage: bench/in-app.sh SCRIPT.mjs BUILD_DIR [ARGS...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
script="$1"
build="${2:-build}"
shift $(( $# >= 2 ? 2 : 1 ))
case "$build" in /*) ;; *) build="$root/$build" ;; esac
export PAVIX_BINARY="$build/pavix"
export PAVIX_BENCH_HOST="$build/bench/webview-host/pavix-bench-host"
[ -x "$PAVIX_BINARY" ] || { echo "bench: $PAVIX_BINARY is not built" >&2; exit 1; }
if [ ! -d "$root/tests/e2e/node_modules" ]; then
  (cd "$root/tests/e2e" && npm ci --no-audit --no-fund --loglevel=error)
fi
if [ -n "${DISPLAY:-}" ]; then
  exec node "$script" "$@"
fi
exec xvfb-run -a -s "-screen 0 1600x1200x24 -nolisten tcp" node "$script" "$@"
