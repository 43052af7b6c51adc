#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and the address and undefined
# behaviour sanitizers (both fatal) into build-fuzz/, and runs each for a
# bounded time (XQV_FUZZ_SECONDS, 20 by default; XQV_JOBS targets at a time,
# every core by default). Any failure fails the script.
#
# Each run takes a fresh random seed and prints it, so that runs explore new
# inputs; XQV_FUZZ_SEED=<n> replays one. The committed corpus of target
# fuzz_x is fuzz/corpus/fuzz_x/: its seeds, and under reproducers/ every input
# that once made it fail (all are tried first, so a fault that comes back
# fails at once). New interesting inputs go to build-fuzz/corpus/, never into
# the committed corpus.
#
# A failure prints the path of the failing input (kept under
# build-fuzz/artifacts/fuzz_x/) and how to replay it. Once the fault is fixed,
# copy that input into fuzz/corpus/fuzz_x/reproducers/. To keep a committed
# corpus small, merge it into a fresh folder:
#   build-fuzz/bin/fuzz_x -merge=1 NEW fuzz/corpus/fuzz_x
# (keep the reproducers/ folder as it is).
#
# Under CI=true every declared target must build and run: a missing compiler,
# target or run is a failure, never a skip.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${XQV_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${XQV_FUZZ_SECONDS:-20}"
jobs="${XQV_JOBS:-$(nproc)}"
ci="${CI:-false}"

fail() {
  echo "fuzz.sh: $*" >&2
  exit 1
}
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || fail "XQV_FUZZ_SECONDS must be a positive number of seconds, not '$seconds'"
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || fail "XQV_JOBS must be a positive number, not '$jobs'"

if [[ -n "${XQV_FUZZ_SEED:-}" ]]; then
  [[ "$XQV_FUZZ_SEED" =~ ^[1-9][0-9]*$ ]] || fail "XQV_FUZZ_SEED must be a positive number, not '$XQV_FUZZ_SEED'"
  seed="$XQV_FUZZ_SEED"
else
  seed=$(( $(od -An -N4 -tu4 /dev/urandom) % 2147483646 + 1 ))
fi

# The corpus had another home once; seeds left there would silently not be used.
[[ -e "$root/fuzz/seeds" ]] && fail "fuzz/seeds/ is no longer read: move its folders to fuzz/corpus/"

# The targets that fuzz/ declares: xqv_fuzz(NAME <name> ...).
mapfile -t names < <(grep -rhoE --include=CMakeLists.txt 'xqv_fuzz\(NAME +[A-Za-z0-9_]+' "$root/fuzz" \
  | sed -E 's/.*NAME +//' | sort -u)
if [[ ${#names[@]} -eq 0 ]]; then
  [[ "$ci" == "true" ]] && fail "no fuzz targets declared under fuzz/"
  echo "no fuzz targets"
  exit 0
fi
command -v clang++ >/dev/null || fail "clang++ is missing (scripts/install-deps.sh installs it)"

echo "fuzz seed: $seed (XQV_FUZZ_SEED=$seed replays this run)"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
if [[ ! -f "$build/build.ninja" ]]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DXQV_FUZZ=ON
fi
cmake --build "$build" --parallel "$jobs" --target xqv_fuzzers

# Sanitizer reports end the run with a stack; leaks count as failures.
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:symbolize=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"

results="$build/results"
rm -rf "$results"
mkdir -p "$results"

# Runs one target; writes its verdict to results/<name>.
run_one() {
  local name="$1" bin="$build/bin/$1"
  local log="$build/$name.log" artifacts="$build/artifacts/$name/"
  if [[ ! -x "$bin" ]]; then
    echo "missing: the target was not built" >"$results/$name"
    return
  fi
  local work="$build/corpus/$name" committed="$root/fuzz/corpus/$name"
  mkdir -p "$work" "$artifacts"
  local args=("$work")
  [[ -d "$committed" ]] && args+=("$committed")
  local rc=0
  ( cd "$build" && "$bin" -seed="$seed" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
      -artifact_prefix="$artifacts" -print_final_stats=1 "${args[@]}" ) >"$log" 2>&1 || rc=$?
  local unit
  # The input that failed (a crash, leak, timeout or out-of-memory), not a
  # merely slow one.
  unit=$(grep -oE 'Test unit written to .*' "$log" | grep -v '/slow-unit-' | tail -n 1 \
    | sed 's/^Test unit written to //' || true)
  if [[ $rc -ne 0 || -n "$unit" ]]; then
    echo "failed (exit $rc)${unit:+: reproducer $unit}" >"$results/$name"
  elif ! grep -qE '^Done [0-9]+ runs' "$log"; then
    # A target that ended cleanly without fuzzing did not run at all.
    echo "did not run (no 'Done' line in $log)" >"$results/$name"
  else
    echo "ok: $(grep -oE '^Done [0-9]+ runs' "$log" | tail -n 1 | sed 's/^Done //')" >"$results/$name"
  fi
}

running=0
for name in "${names[@]}"; do
  run_one "$name" &
  running=$((running + 1))
  if [[ $running -ge $jobs ]]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

status=0
for name in "${names[@]}"; do
  verdict="$(cat "$results/$name" 2>/dev/null || echo "no verdict")"
  case "$verdict" in
    ok:*) echo "$name: $verdict" ;;
    *)
      status=1
      echo "FUZZ FAILURE: $name (seed $seed): $verdict"
      tail -n 40 "$build/$name.log" 2>/dev/null || true
      unit=$(sed -n 's/.*reproducer //p' "$results/$name" 2>/dev/null || true)
      if [[ -n "$unit" ]]; then
        echo "replay: $build/bin/$name $unit"
        echo "once fixed, keep it: cp $unit $root/fuzz/corpus/$name/reproducers/"
      fi
      ;;
  esac
done
echo "fuzzed ${#names[@]} targets for ${seconds} s each (seed $seed)"
exit $status
