#!/usr/bin/env bash
# Builds the benchmarks, runs them (every figure measured in this run,
# median of several repetitions) and prints each goal as a ratio.
#   bash bench/run.sh            the full run
#   bash bench/run.sh --smoke    one short pass, as CI does
set -euo pipefail
cd "$(dirname "$0")/.."
packages=(cmake ninja-build g++ libbenchmark-dev libicu-dev libunistring-dev libsqlite3-dev libutf8proc-dev python3)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
build="${KYTEXT_BENCH_DIR:-build-bench}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKYTEXT_BENCH=ON -DKYTEXT_TESTS=OFF -DKYTEXT_WERROR=ON >/dev/null
cmake --build "$build" --target c_api_bench sqlite_bench normalize_bench >&2
if [ "${1:-}" = "--smoke" ]; then
  args=(--benchmark_min_time=0.0001 --benchmark_repetitions=1)
else
  args=(--benchmark_min_time=0.2 --benchmark_repetitions=5 --benchmark_report_aggregates_only=true)
fi
for b in c_api_bench sqlite_bench normalize_bench; do
  "$build/bench/$b" "${args[@]}" --benchmark_format=console --benchmark_out_format=json \
    --benchmark_out="$build/$b.json" >&2
done
python3 bench/ratios.py "$build/c_api_bench.json" "$build/sqlite_bench.json" "$build/normalize_bench.json"
