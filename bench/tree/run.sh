#!/usr/bin/env bash
# The compare view, expanding large folders and the name search in the real
# application, each against a baseline of the same work in the same run.
# Usage: bench/tree/run.sh BUILD_DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exec bash "$here/../in-app.sh" "$here/tree.mjs" "$@"
