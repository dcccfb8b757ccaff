#!/usr/bin/env bash
# The syntax check in the real application against the lsp_diagnostics round trip alone.
# Usage: bench/lsp/syntax-check.sh BUILD_DIR [--quick]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exec bash "$here/../in-app.sh" "$here/syntax-check.mjs" "$@"
