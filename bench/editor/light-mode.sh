#!/usr/bin/env bash
# Light mode on a 50 MiB file in the real application: keys, save and memory.
# Usage: bench/editor/light-mode.sh BUILD_DIR [--quick]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exec bash "$here/../in-app.sh" "$here/light-mode.mjs" "$@"
