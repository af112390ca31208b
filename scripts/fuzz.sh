#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz/) and runs each one.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]   run each target SECONDS (default 600), print a table
#   scripts/fuzz.sh --build-only            configure and build the fuzz tree only
#   scripts/fuzz.sh --no-build SECONDS T..  run already built targets (what ctest's smoke run does)
#
# FUZZ_PARALLEL=N runs N targets at once (default 1). Exit status: 0 no crash, 1 a crash (the
# input is kept in build-fuzz/artifacts/<target>/), 2 bad usage, 77 clang's libFuzzer missing.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
dir="$root/build-fuzz"
all_targets=(script_parse touch_stream stat_reply prefs_open settings_load ovo_merge ovo_saved)

build=1
run=1
case "${1:-}" in
  --build-only) run=0; shift ;;
  --no-build) build=0; shift ;;
esac
seconds="${1:-600}"
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
  echo "fuzz.sh: seconds must be a whole number above 0, not '$seconds'" >&2
  exit 2
fi
for t in "${targets[@]}"; do
  if [[ ! " ${all_targets[*]} " =~ " $t " ]]; then
    echo "fuzz.sh: unknown target '$t' (${all_targets[*]})" >&2
    exit 2
  fi
done

# clang with its fuzzer runtime (Debian: clang and libclang-rt-14-dev), or nothing to do.
have_libfuzzer() {
  command -v clang++ >/dev/null || return 1
  local probe
  probe="$(mktemp -d)"
  printf '#include <cstdint>\n#include <cstddef>\nextern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n' \
    >"$probe/p.cpp"
  clang++ -fsanitize=fuzzer,address,undefined "$probe/p.cpp" -o "$probe/p" >/dev/null 2>&1
  local ok=$?
  rm -rf "$probe"
  return $ok
}

if [ "$build" = 1 ]; then
  if ! have_libfuzzer; then
    echo "fuzz.sh: clang++ with libFuzzer not found (apt-get install clang libclang-rt-14-dev); skipping" >&2
    exit 77
  fi
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  if [ ! -f "$dir/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRC_FUZZ=ON \
      -DRC_BUILD_TESTS=OFF -DRC_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
  fi
  cmake --build "$dir" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-4}" --target fuzz_all
fi
[ "$run" = 1 ] || exit 0

for t in "${targets[@]}"; do
  if [ ! -x "$dir/fuzz/${t}_fuzz" ]; then
    if [ "$build" = 0 ] && ! have_libfuzzer; then
      echo "fuzz.sh: no fuzz tree and no clang++ with libFuzzer; skipping" >&2
      exit 77
    fi
    echo "fuzz.sh: $dir/fuzz/${t}_fuzz is not built (scripts/fuzz.sh --build-only)" >&2
    exit 1
  fi
done

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"

# One target: the seeds stay read-only in fuzz/corpus/, what the fuzzer finds goes to build-fuzz/.
run_one() {
  local t="$1"
  local work="$dir/corpus/$t" art="$dir/artifacts/$t/" log="$dir/logs/$t.log"
  mkdir -p "$work" "$art" "$dir/logs"
  local status=0
  "$dir/fuzz/${t}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -error_exitcode=1 -timeout_exitcode=1 -print_final_stats=1 \
    -artifact_prefix="$art" "$work" "$root/fuzz/corpus/$t" >"$log" 2>&1 || status=$?
  echo "$status" >"$dir/logs/$t.status"
}

parallel="${FUZZ_PARALLEL:-1}"
running=0
for t in "${targets[@]}"; do
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

failed=0
printf '%-14s %8s %14s %10s %8s  %s\n' target seconds executions exec/s corpus result
for t in "${targets[@]}"; do
  log="$dir/logs/$t.log"
  status="$(cat "$dir/logs/$t.status")"
  execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)"
  corpus="$(find "$dir/corpus/$t" -type f | wc -l)"
  if [ "$status" = 0 ]; then
    result=ok
  else
    result="CRASH (exit $status; see $log and $dir/artifacts/$t/)"
    failed=1
  fi
  printf '%-14s %8s %14s %10s %8s  %s\n' "$t" "$seconds" "${execs:-?}" "${rate:-?}" "$corpus" "$result"
done
if [ "$failed" = 1 ]; then
  for t in "${targets[@]}"; do
    [ "$(cat "$dir/logs/$t.status")" = 0 ] || { echo "--- $t"; grep -m1 -A25 -E 'ERROR|runtime error|^touch_stream:|^script_parse:|^stat_reply:|^prefs_open:|^settings_load:|^ovo_merge:|^ovo_saved:' "$dir/logs/$t.log" || tail -30 "$dir/logs/$t.log"; }
  done
fi
exit $failed
