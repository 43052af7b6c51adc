#!/usr/bin/env bash
# Builds the thumbnail cache with a small driver under AddressSanitizer and
# ThreadSanitizer (g++) and runs each: 200 scaling tasks, each one meeting a
# cache that is cleared, loses the entry, gets another picture under the id
# or goes away while the task runs.
# Usage: run.sh <folder of the thumbnail cache's sources> <work folder>
set -euo pipefail
src="$1"
work="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
mkdir -p "$work"
flags=(-std=c++20 -g -O1 -fPIC -fno-omit-frame-pointer -I"$src" $(pkg-config --cflags Qt6Gui))
libs=($(pkg-config --libs Qt6Gui))
# ccache (when there is one) keeps the two builds from costing the compile
# every run.
cxx=(g++)
command -v ccache >/dev/null && cxx=(ccache g++)
for s in address thread; do
  "${cxx[@]}" "${flags[@]}" -fsanitize=$s "$here/thumbnails_driver.cpp" "$src/Xqv.Cli.Forms.Hint.Thumbnails.cpp" \
    "${libs[@]}" -o "$work/thumbnails_$s"
done
QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 "$work/thumbnails_address"
QT_QPA_PLATFORM=offscreen TSAN_OPTIONS="suppressions=$here/tsan.supp halt_on_error=1" "$work/thumbnails_thread"
