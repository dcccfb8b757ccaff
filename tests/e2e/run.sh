#!/usr/bin/env bash
# The end-to-end suite: the real pavix under Xvfb, with openbox as the window
# manager (focus, minimise and size hints need one), driven through
# WebKitWebDriver. Usage: tests/e2e/run.sh BUILD_DIR [FILE.test.mjs ...]
# With file names (relative to tests/e2e or to the current folder) only those run.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-build}"
shift || true
files=()
for file in "$@"; do
  if [ -f "$here/$file" ]; then
    files+=("$here/$file")
  elif [ -f "$file" ]; then
    files+=("$(cd "$(dirname "$file")" && pwd)/$(basename "$file")")
  else
    echo "e2e: no test file $file" >&2
    exit 1
  fi
done
case "$build" in /*) ;; *) build="$root/$build" ;; esac
export PAVIX_BINARY="$build/pavix"
if [ ! -x "$PAVIX_BINARY" ]; then
  echo "e2e: $PAVIX_BINARY is not built" >&2
  exit 1
fi
cd "$here"
if [ ! -d node_modules ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
# A session bus keeps GTK and WebKit quiet and close to a desktop. A test that
# hangs fails after ten minutes, and a file's process ends once its tests have,
# whatever a stray process still holds open.
runner=(bash -c 'openbox >/dev/null 2>&1 & wm=$!; sleep 0.5; node --test --test-concurrency=1 --test-timeout=600000 --test-force-exit "$@"; status=$?; kill $wm 2>/dev/null; exit $status' e2e)
if command -v dbus-run-session >/dev/null 2>&1; then
  runner=(dbus-run-session -- "${runner[@]}")
fi
[ "${#files[@]}" -gt 0 ] || files=(./*.test.mjs)
# The server's framebuffer is also kept as a file (XWD), so a test can read
# what is on screen while the app's window is held (framebuffer.mjs).
fbdir="$(mktemp -d)"
trap 'rm -rf "$fbdir"' EXIT
export PAVIX_E2E_FRAMEBUFFER="$fbdir/Xvfb_screen0"
xvfb-run -a -s "-screen 0 1600x1200x24 -nolisten tcp -fbdir $fbdir" "${runner[@]}" "${files[@]}"
