#!/usr/bin/env bash
# Command round trip in the real web view against fetch() of the same bytes
# from the app's own scheme, in the same view and run.
# Usage: bench/roundtrip/run.sh BUILD_DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exec bash "$here/../in-app.sh" "$here/roundtrip.mjs" "$@"
