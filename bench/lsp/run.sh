#!/usr/bin/env bash
# Language-server benchmark: the lsp_diagnostics round trip through one
# pavix-ipc with clangd against a minimal client sending the same messages.
# Usage: bash bench/lsp/run.sh [BUILD]
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD="${1:-build}"
cmake --build "$BUILD" --target pavix-lsp-bench >/dev/null
PAVIX_IPC="$BUILD/pavix-ipc" "$BUILD/src/lsp/pavix-lsp-bench"
