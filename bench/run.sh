#!/usr/bin/env bash
# Builds the benchmarks, runs them (every figure measured in this run,
# median of several repetitions) and prints each goal as a ratio.
#   bash bench/run.sh            the full run
#   bash bench/run.sh --smoke    one short pass, as CI does: it checks that
#                                every benchmark runs, and gives no verdicts
# The benchmarks read the corpus (../shared/corpus beside the checkout, or
# -DKYTEXT_BENCH_CORPUS=DIR in the build directory's cache); without it
# they refuse to run rather than report figures over no data.
set -euo pipefail
cd "$(dirname "$0")/.."
packages=(cmake ninja-build g++ libbenchmark-dev libicu-dev libunistring-dev libutf8proc-dev libsqlite3-dev python3)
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
corpus=$(sed -n 's/^KYTEXT_BENCH_CORPUS:PATH=//p' "$build/CMakeCache.txt")
empty=()
for f in lines-mixed.txt words-en.txt words-de.txt words-fr.txt words-pl.txt words-uk.txt words-ru.txt words-el.txt \
         words-tr.txt words-ko.txt; do
  [ -s "$corpus/$f" ] || empty+=("$f")
done
if [ ${#empty[@]} -gt 0 ]; then
  echo "bench/run.sh: no corpus to measure: ${empty[*]} missing or empty in $corpus." >&2
  echo "The benchmarks measure kytext and its peers on the corpus word lists and lines, and report no" >&2
  echo "figures over an empty corpus. Put the corpus at ../shared/corpus beside the checkout, or" >&2
  echo "configure $build with -DKYTEXT_BENCH_CORPUS=DIR." >&2
  exit 1
fi
cmake --build "$build" --target c_api_bench sqlite_bench normalize_bench >&2
if [ "${1:-}" = "--smoke" ]; then
  args=(--benchmark_min_time=0.0001 --benchmark_repetitions=1)
  # The built-in's long-literal worst case then runs on a short text.
  export KYTEXT_BENCH_SMOKE=1
else
  # The repetitions of all benchmarks in a random order, so that a ratio's
  # two medians are taken over the same stretch of the run: a busy moment
  # of the machine then moves both, not one. Nine of them, as a query of a
  # few hundred milliseconds runs once in each: a median of nine outlasts
  # the machine's busy moments that one of five does not. The files keep
  # every repetition, so that the fastest of each can be shown too.
  args=(--benchmark_min_time=0.2 --benchmark_repetitions=9 --benchmark_display_aggregates_only=true
        --benchmark_enable_random_interleaving=true)
  # The SQL queries over the words and the lines, a few milliseconds to a
  # second each, take 25: their repetitions vary by up to a third on a
  # shared machine, and a median of nine still moves by a tenth.
  export KYTEXT_BENCH_QUERY_REPETITIONS=25
fi
for b in c_api_bench sqlite_bench normalize_bench; do
  "$build/bench/$b" "${args[@]}" --benchmark_format=console --benchmark_out_format=json \
    --benchmark_out="$build/$b.json" >&2
done
python3 bench/ratios.py ${1:+"$1"} "$build/c_api_bench.json" "$build/sqlite_bench.json" "$build/normalize_bench.json"
