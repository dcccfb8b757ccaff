#!/usr/bin/env bash
# Editing-feature benchmarks in the real application (bench/in-app.sh).
# Usage: bench/features/run.sh BUILD_DIR [--quick]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-build}"
shift || true
bash "$here/../in-app.sh" "$here/symbols-colors.mjs" "$build" "$@"
