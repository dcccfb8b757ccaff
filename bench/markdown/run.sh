#!/usr/bin/env bash
# The markdown preview in the real application: first preview and re-render
# against the same renderer under node, remote images against curl.
# Usage: bench/markdown/run.sh BUILD_DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exec bash "$here/../in-app.sh" "$here/preview.mjs" "$@"
