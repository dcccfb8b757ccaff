#!/usr/bin/env bash
# Directory-search benchmark: a generated tree of about 300,000 entries and
# /usr, each query's median against find and single-threaded fdfind.
# Usage: bash bench/files/search.sh [BUILD]
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD="${1:-build}"

if ! command -v fdfind >/dev/null 2>&1; then
  echo "bench: installing fd-find"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends fd-find >/dev/null \
    || { $SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends fd-find >/dev/null; } \
    || echo "bench: fd-find could not be installed; comparing with find only"
fi

cmake --build "$BUILD" --target pavix-search-bench >/dev/null
BENCH="$BUILD/src/files/pavix-search-bench"

TREE="$(mktemp -d "${TMPDIR:-/tmp}/pavix-search-bench-XXXXXX")"
trap 'rm -rf "$TREE"' EXIT
"$BENCH" generate "$TREE"

echo "directory search (ratio = search time / baseline time; below 1 is faster)"
"$BENCH" run "$TREE" main cfg parser zq e
"$BENCH" run /usr lib conf python zq
