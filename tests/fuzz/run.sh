#!/usr/bin/env bash
# Builds the fuzz targets in build-fuzz/ (clang, libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer) and runs each for a short fixed time,
# starting from the seed corpora in tests/fuzz/corpus/.
#
#   tests/fuzz/run.sh [SECONDS [TARGET...]]
#
# SECONDS per target (default 15); TARGET one of reader parser deffile
# imports loop (default all). New inputs are kept in build-fuzz/corpus/,
# findings in build-fuzz/artifacts/. Exits 1 when a target finds a fault,
# or when its seed corpus leaves a function it is for uncovered.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
seconds=${1:-15}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(reader parser deffile imports loop)

cmake -S . -B build-fuzz -DKEL_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j "${JOBS:-4}" >/dev/null

# The functions each target is for: its seeds alone must reach every one.
# ParseDef in the loop target shows that names typed resolve in the scratch
# directory, where the fixture definitions are.
declare -A needs=(
  [reader]="ReadObject PrintObject"
  [parser]="ParseExpr PrintExpr"
  [deffile]="LoadDef ParseDefFile ParseDef"
  [imports]="ReadImports ParseImports"
  [loop]="CommandLoop ShowCommand EditRm LoadDef ParseDef"
)

# Runs the target once over its seeds and names each needed function that
# no seed reaches; true when none is missing.
covers_needs() {
  local t=$1 cov="build-fuzz/$t.coverage" missing=()
  "build-fuzz/tests/fuzz/${t}_fuzz" -runs=0 -print_coverage=1 -close_fd_mask=3 \
    "$root/tests/fuzz/corpus/$t" >"$cov" 2>&1 || return 1
  for f in ${needs[$t]}; do
    grep -Eq "^COVERED_FUNC: hits: [0-9]+ edges: [1-9][0-9]*/[0-9]+ (.*::)?$f\(" "$cov" ||
      missing+=("$f")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "fuzz $t: the seeds reach none of ${missing[*]} (coverage in $cov)"
  return 1
}

mkdir -p build-fuzz/artifacts
status=0
for t in "${targets[@]}"; do
  covers_needs "$t" || status=1
  mkdir -p "build-fuzz/corpus/$t"
  log="build-fuzz/$t.log"
  # Paths are absolute: the interpreter changes its working directory.
  if "build-fuzz/tests/fuzz/${t}_fuzz" -max_total_time="$seconds" -rss_limit_mb=2048 \
       -timeout=20 -max_len=4096 -close_fd_mask=3 -print_final_stats=1 \
       -artifact_prefix="$root/build-fuzz/artifacts/$t-" \
       "$root/build-fuzz/corpus/$t" "$root/tests/fuzz/corpus/$t" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log")
    echo "fuzz $t: ${runs:-?} runs in ${seconds}s, peak rss ${rss:-?} MB"
  else
    echo "fuzz $t: FAILED (log in $log)"
    tail -40 "$log"
    status=1
  fi
done
exit $status
