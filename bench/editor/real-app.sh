#!/usr/bin/env bash
# Keystrokes in the real application against a bare text area in its web view.
# Usage: bench/editor/real-app.sh BUILD_DIR [--quick]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exec bash "$here/../in-app.sh" "$here/real-app.mjs" "$@"
