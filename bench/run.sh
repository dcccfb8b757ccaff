#!/usr/bin/env bash
# Runs every benchmark: bench/<name>/*.sh, each given the build folder.
# Usage: bench/run.sh BUILD_DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-build}"
case "$build" in /*) ;; *) build="$(pwd)/$build" ;; esac
status=0
for script in "$here"/*/*.sh; do
  [ -f "$script" ] || continue
  echo "== $(basename "$(dirname "$script")")/$(basename "$script")"
  bash "$script" "$build" || status=1
done
exit $status
