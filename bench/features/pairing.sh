#!/usr/bin/env bash
# Caret moves onto brackets and tags, and keystrokes with pairing and suggestions on and off, in the real application.
# Usage: bench/features/pairing.sh BUILD_DIR [--quick]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exec bash "$here/../in-app.sh" "$here/pairing.mjs" "$@"
