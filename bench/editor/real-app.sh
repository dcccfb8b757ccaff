#!/usr/bin/env bash
# Keystrokes in the real application against a bare text area in its web view.
# Usage: bench/editor/real-app.sh BUILD_DIR [--quick]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
[ $# -gt 0 ] && shift
export PAVIX_BINARY="$build/pavix"
[ -x "$PAVIX_BINARY" ] || { echo "bench: $PAVIX_BINARY is not built" >&2; exit 1; }
if [ ! -d "$root/tests/e2e/node_modules" ]; then
  (cd "$root/tests/e2e" && npm ci --no-audit --no-fund --loglevel=error)
fi
if [ -n "${DISPLAY:-}" ]; then
  exec node "$here/real-app.mjs" "$@"
fi
exec xvfb-run -a -s "-screen 0 1600x1200x24 -nolisten tcp" node "$here/real-app.mjs" "$@"
