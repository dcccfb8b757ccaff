#!/usr/bin/env bash
# Opening and saving documents in the real application, against reading and
# writing the same file through the commands alone and against cat.
# Usage: bench/documents/run.sh BUILD_DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exec bash "$here/../in-app.sh" "$here/open-save.mjs" "$@"
