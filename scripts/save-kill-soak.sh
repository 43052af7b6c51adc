#!/usr/bin/env bash
# The long run of the save-kill test: a child process saving through the
# client API is killed with SIGKILL hundreds of times, and every save must be
# found whole or absent afterwards. Usage: save-kill-soak.sh [kills] (default
# 300). XQV_SAVEKILL_SEED replays a run; the seed in use is printed first.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${XQV_BUILD_DIR:-$root/build}"
kills="${1:-300}"
test="$build/bin/test_client_data_save"
if [[ ! -x "$test" ]]; then
  echo "save-kill-soak: $test is missing; build first (scripts/build.sh)" >&2
  exit 1
fi
XQV_SAVEKILL_KILLS="$kills" XQV_BIN_DIR="$build/bin" QT_QPA_PLATFORM=offscreen \
  exec "$test" --gtest_filter='SaveKill.*'
