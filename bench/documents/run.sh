#!/usr/bin/env bash
# Opening and saving documents in the real application, against reading and
# writing the same file through the commands alone and against cat.
# Usage: bench/documents/run.sh BUILD_DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
export PAVIX_BINARY="$build/pavix"
[ -x "$PAVIX_BINARY" ] || { echo "bench: $PAVIX_BINARY is not built" >&2; exit 1; }
# The WebDriver client is the end-to-end suite's.
if [ ! -d "$root/tests/e2e/node_modules" ]; then
  (cd "$root/tests/e2e" && npm ci --no-audit --no-fund --loglevel=error)
fi
if [ -n "${DISPLAY:-}" ]; then
  exec node "$here/open-save.mjs"
fi
exec xvfb-run -a -s "-screen 0 1600x1200x24 -nolisten tcp" node "$here/open-save.mjs"
