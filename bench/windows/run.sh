#!/usr/bin/env bash
# Tabs across windows in the real application: tearing off, moving, the drag
# preview and a drop's ownership questions, each against a baseline of the same run.
# Without a display it runs under Xvfb with openbox: the file drop needs a window manager.
# Usage: bench/windows/run.sh BUILD_DIR   (BENCH_PARTS=tear,move,preview,drop, ROUNDS=3)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1200x24 -nolisten tcp" \
    bash -c 'openbox >/dev/null 2>&1 & wm=$!; sleep 0.5; bash "$0" "$@"; status=$?; kill $wm 2>/dev/null; exit $status' "$here/run.sh" "$@"
fi
exec bash "$here/../in-app.sh" "$here/windows.mjs" "$@"
