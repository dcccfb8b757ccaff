#!/usr/bin/env bash
# Session-store benchmark: the main-thread time of save_open_file_session
# against dd conv=fsync writing the same bytes, in the same run.
set -euo pipefail
BUILD="${1:-build}"
"$BUILD/src/state/session_bench"
