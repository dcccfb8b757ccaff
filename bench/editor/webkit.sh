#!/usr/bin/env bash
# Editor benchmark in WebKitGTK: the page's editor, CodeMirror 6 and a bare
# text area side by side in the benchmarks' own WebKitGTK host.
# Usage: bench/editor/webkit.sh BUILD_DIR [--quick] [--large] [--one-row]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
[ -d "$here/node_modules" ] || (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
exec bash "$here/../in-app.sh" "$here/webkit.mjs" "$@"
