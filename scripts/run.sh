#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program's main job.
# Without arguments: generates the website, the C header, the CHM help, the
# ePub book, the PDF manual and the Markdown pages of the bundled sample
# project (build/sample/sample.xqv; its Word manual is left to "-only=Manual")
# from the console and prints, as its last line, the start page of the website
# it made.
# With --gui [project]: opens the main window on the desktop's display with
# the project (the sample by default).
# With other arguments: runs xqv10 with them.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
build="${XQV_BUILD_DIR:-$root/build}"
# The build's progress goes to a log; a failed build shows where it broke
# instead of ending without a word.
mkdir -p "$build"
log="$build/build.log"
if ! "$root/scripts/build.sh" >"$log" 2>&1; then
  echo "The build failed. Its errors, then the end of its log ($log):" >&2
  grep -E '^FAILED:|error:|No space left|Killed' "$log" | head -n 40 >&2 || true
  echo "..." >&2
  tail -n 30 "$log" >&2
  df -h "$build" >&2 || true
  exit 1
fi
if [[ "${1:-}" == "--gui" ]]; then
  shift
  if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    echo "No display: DISPLAY and WAYLAND_DISPLAY are not set." >&2
    echo "Without a desktop, run it under a virtual X server: xvfb-run -a scripts/run.sh --gui [project]" >&2
    exit 1
  fi
  exec "$build/bin/xqv10" "${1:-$build/sample/sample.xqv}" </dev/null
fi
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
if (($# > 0)); then exec "$build/bin/xqv10" "$@" </dev/null; fi
sample="$build/sample"
# The outputs of an earlier run go, so that every run starts from the same place.
rm -rf "$sample/Web" "$sample/Code" "$sample/Help" "$sample/Book" "$sample/Print" "$sample/Markdown"
"$build/bin/xqv10" "$sample/sample.xqv" -silent build -except=Manual </dev/null
echo "$sample/Web/index.html"
