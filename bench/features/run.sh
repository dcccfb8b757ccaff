#!/usr/bin/env bash
# The editing features in the real application (bench/in-app.sh), each figure
# against a baseline of the same run: search and replace, then symbols and
# colour swatches (pairing and suggestions are pairing.sh).
# Usage: bench/features/run.sh BUILD_DIR [--quick]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-build}"
shift || true
status=0
bash "$here/../in-app.sh" "$here/search.mjs" "$build" "$@" || status=1
bash "$here/../in-app.sh" "$here/symbols-colors.mjs" "$build" "$@" || status=1
exit $status
