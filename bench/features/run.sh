#!/usr/bin/env bash
# The editing features in the real application, each figure against a
# baseline of the same run. Usage: bench/features/run.sh BUILD_DIR [--quick]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exec bash "$here/../in-app.sh" "$here/search.mjs" "$@"
