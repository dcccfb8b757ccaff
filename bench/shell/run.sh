#!/usr/bin/env bash
# Start-up of the editor shell in the real application against a minimal page
# in the same host. Usage: bench/shell/run.sh BUILD_DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exec bash "$here/../in-app.sh" "$here/startup.mjs" "$@"
