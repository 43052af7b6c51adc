#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and the address and undefined
# behaviour sanitizers into build-fuzz/, and runs each for a bounded time
# (XQV_FUZZ_SECONDS, 20 by default). A crash fails the script.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${XQV_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${XQV_FUZZ_SECONDS:-20}"
# A fixed seed makes a run repeatable: the same inputs are tried in the same
# order, so what passed here passes in CI. Vary XQV_FUZZ_SEED to explore.
seed="${XQV_FUZZ_SEED:-1}"
if ! grep -rqs "xqv_fuzz(" "$root/fuzz"; then
  echo "no fuzz targets"
  exit 0
fi
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
if [[ ! -f "$build/build.ninja" ]]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DXQV_FUZZ=ON
fi
cmake --build "$build" --parallel "$(nproc)" --target xqv_fuzzers
mapfile -t targets < <(find "$build/bin" -maxdepth 1 -type f -name 'fuzz_*' -executable | sort)
pids=()
for t in "${targets[@]}"; do
  name=$(basename "$t")
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  seeds="$root/fuzz/seeds/$name"
  args=("$corpus")
  [[ -d "$seeds" ]] && args+=("$seeds")
  ( cd "$build" && "$t" -seed="$seed" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 "${args[@]}" \
      >"$build/$name.log" 2>&1 || { echo "FUZZ FAILURE: $name"; tail -n 40 "$build/$name.log"; exit 1; } ) &
  pids+=($!)
done
status=0
for p in "${pids[@]}"; do wait "$p" || status=1; done
echo "fuzzed ${#targets[@]} targets for ${seconds} s each"
exit $status
