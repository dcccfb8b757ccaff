#!/usr/bin/env bash
# Keystrokes in the real application against CodeMirror 6 and a bare text area in its web view.
# Usage: bench/editor/real-app.sh BUILD_DIR [--quick] [--switching] [--jumps]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
[ -d "$here/node_modules" ] || (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
exec bash "$here/../in-app.sh" "$here/real-app.mjs" "$@"
