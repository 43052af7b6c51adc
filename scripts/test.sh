#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test (then the
# fuzz targets for a bounded time each).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
start=$(date +%s)
"$root/scripts/build.sh"
built=$(date +%s)
build="${XQV_BUILD_DIR:-$root/build}"
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
tested=$(date +%s)
"$root/scripts/fuzz.sh"
echo "build: $((built - start)) s, tests: $((tested - built)) s, fuzzing: $(( $(date +%s) - tested )) s"
