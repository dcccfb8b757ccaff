#!/usr/bin/env bash
# A minified file of one 2.9 MiB row in the real application, against a bare
# text area holding the same row in its web view.
# Usage: bench/editor/long-row.sh BUILD_DIR [--quick]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exec bash "$here/../in-app.sh" "$here/long-row.mjs" "$@"
