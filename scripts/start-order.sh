#!/usr/bin/env bash
# Lists the functions of xqv10 that a console start runs, for the link to
# place side by side (client/app/xqv10.start-order, read by the program's
# link through cmake/StartOrder.cmake). Run it on a built tree after changes
# that move much of the start-up code and commit the list; a list that has
# gone stale only costs start-up speed, never correctness (names that no
# longer exist match nothing, new functions land in the usual place).
#
# The runs, under callgrind, which sees every function that runs, even
# once: `--help`, then the console build of the sample's code constants.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${XQV_BUILD_DIR:-$root/build}"
out="${1:-$root/client/app/xqv10.start-order}"
exe="$build/bin/xqv10"
command -v valgrind >/dev/null || { echo "start-order: valgrind is needed (scripts/packages/bench.txt)" >&2; exit 1; }
[[ -x "$exe" && -f "$build/sample/sample.xqv" ]] || { echo "start-order: build the tree first" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$build/sample/sample.xqv" "$work/sample.xqv"
export QT_QPA_PLATFORM=offscreen HOME="$work/home"
mkdir -p "$HOME"
run() {
  local name="$1"
  shift
  valgrind --tool=callgrind --demangle=no --dump-instr=no --callgrind-out-file="$work/$name.out" \
    "$exe" "$@" >/dev/null 2>"$work/$name.log" || { tail -5 "$work/$name.log" >&2; exit 1; }
}
# Twice each: the first run of a fresh home makes the settings and caches.
run help --help
run help --help
run build "$work/sample.xqv" -silent build -only=Code
run build "$work/sample.xqv" -silent build -only=Code
python3 - "$exe" "$work/help.out" "$work/build.out" >"$out.new" <<'PY'
import os, re, sys
import subprocess
exe = os.path.realpath(sys.argv[1])
# The program's own functions. Valgrind leaves code outside the section
# named ".text" (the placed functions themselves, once a list is in use)
# without an object ("???"), so names are taken from both and kept only if
# the program defines them.
own = set()
for line in subprocess.run(["nm", "--defined-only", exe], capture_output=True, text=True, check=True).stdout.splitlines():
    parts = line.split()
    if len(parts) == 3 and parts[1] in "tTwW": own.add(parts[2])
seen, order = set(), []
for path in sys.argv[2:]:
    names, objs, ob, run = {}, {}, None, []
    for line in open(path, encoding="utf-8", errors="replace"):
        # Names are given once, where an id first appears (also in a
        # call's "cob="/"cfn=" lines), and the id alone after that.
        m = re.match(r"(c?)(ob|fn)=\((\d+)\)(?: (.*))?$", line.rstrip("\n"))
        if not m: continue
        call, kind, key, text = m.groups()
        if kind == "ob":
            if text is not None: objs[key] = text if text == "???" else os.path.realpath(text)
            if not call: ob = objs.get(key, "???")
            continue
        if text is not None: names[key] = text
        if call or ob not in (exe, "???"): continue
        name = names.get(key)
        if name in own and name not in seen:
            seen.add(name)
            run.append(name)
    # Each run's new names sorted: callgrind's own order changes from run
    # to run, and a list that only reorders would make a noisy change.
    order += sorted(run)
print("# Functions of xqv10 run by a console start, in the order they are placed:")
print("# those of --help, then those that only the build adds.")
print("# Made by scripts/start-order.sh; regenerate rather than edit.")
for name in order: print(name)
PY
mv "$out.new" "$out"
echo "start-order: $(grep -vc '^#' "$out") functions in $out"
