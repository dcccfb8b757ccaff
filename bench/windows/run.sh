#!/usr/bin/env bash
# Tabs across windows in the real application: tearing off, moving, the drag
# preview and a drop's ownership questions, each against a baseline of the same run.
# Usage: bench/windows/run.sh BUILD_DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exec bash "$here/../in-app.sh" "$here/windows.mjs" "$@"
