#!/usr/bin/env bash
# Pack benchmark: install_lsp_pack of a generated 50 MB pack through one
# pavix-ipc from the loopback HTTPS server, against curl, sha256sum and unzip.
# Usage: bash bench/packs/run.sh [BUILD]
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD="${1:-build}"
bash scripts/setup.sh >/dev/null
cmake --build "$BUILD" --target pavix-pack-bench >/dev/null
PAVIX_IPC="$BUILD/pavix-ipc" "$BUILD/src/lsp/pavix-pack-bench"
