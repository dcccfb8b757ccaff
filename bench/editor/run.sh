#!/usr/bin/env bash
# Editor benchmark in Chromium against CodeMirror 6 on the same generated files.
# Usage: bench/editor/run.sh [BUILD_DIR] [--quick] [--only figure,...]
set -euo pipefail
cd "$(dirname "$0")"
[ $# -gt 0 ] && [[ "$1" != --* ]] && shift
[ -d node_modules ] || npm ci --no-audit --no-fund --loglevel=error
exec node run.mjs "$@"
