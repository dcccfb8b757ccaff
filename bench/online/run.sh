#!/usr/bin/env bash
# The online commands in the real application: how long the window stops
# drawing while each inline network command runs, against a loopback server
# that answers at once and one that never answers, as ratios to a trivial
# inline command and to curl of the same request; and start-up to first
# paint with an update check due against the silent server, as a ratio to a
# start with none due.
# Runs under openbox (see online.mjs).
# Usage: bench/online/run.sh BUILD_DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exec bash "$here/../in-app.sh" "$here/online.mjs" "${1:-build}" "${@:2}"
