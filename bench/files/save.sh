#!/usr/bin/env bash
# Save benchmark: write_file_text over an existing file of 1 KiB, 1 MiB and
# 10 MiB, renamed into place or (two hard links) rewritten in place, each
# median against dd conv=fsync writing the same bytes.
# Usage: bash bench/files/save.sh [BUILD]
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD="${1:-build}"
cmake --build "$BUILD" --target pavix-save-bench >/dev/null
"$BUILD/src/files/pavix-save-bench"
