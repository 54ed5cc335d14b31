#!/usr/bin/env bash
# Builds the release configuration and runs the benchmarks, printing every figure next to its
# target, then the long reliability runs: whole matches replayed across processes over ten
# seeds, and autoplayed matches under AddressSanitizer and UndefinedBehaviorSanitizer.
#
#   ./bench.sh [--quick]     --quick: 50 matches for the memory and sanitizer soaks, not 1,000
#
# The content folder is ARENA_CONTENT_DIR, else ./content. Exit status 0 when every target is
# met and every run came out clean.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
arena_ensure_packages "${ARENA_PACKAGES[@]}"

jobs=$(nproc 2>/dev/null || echo 2)
content="${ARENA_CONTENT_DIR:-$PWD/content}"
soak=1000
if [ "${1:-}" = "--quick" ]; then
  soak=50
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0

# One figure with its target, as the benchmark programs print them.
figure() {  # what value unit relation target
  local met
  met=$(awk -v v="$2" -v r="$4" -v t="$5" \
    'BEGIN { print ((r == "<=" ? v <= t : r == "<" ? v < t : r == "=" ? v == t : v >= t) ? "ok" : "MISSED") }')
  printf '  %-58s %12s %-8s target %s %s  %s\n' "$1" "$2" "$3" "$4" "$5" "$met"
  [ "$met" = ok ] || status=1
}

cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs" \
  --target arena-sim match_bench scale_bench physics_bench audio_bench >&2
bin=build/release
sim="$bin/app/arena-sim"

echo "== Whole match"
"$bin/bench/match_bench" --content "$content" --soak-matches "$soak" || status=1

echo "== Crowd"
"$bin/bench/scale_bench" --content "$content" --grid 1 --frames 120 || status=1

echo "== One physics step, the engine's world against bare Bullet holding the same bodies"
"$bin/bench/physics_bench" --benchmark_min_time=0.3 --benchmark_color=false |
  tail -n 1 | sed 's/\x1b\[[0-9;]*m//g'  # the table's colour codes

echo "== Sound: start-up (attach, worst frame), each sound made whole, mixing one output block"
ARENA_CONTENT_DIR="$content" "$bin/bench/audio_bench" --benchmark_min_time=0.3 \
  --benchmark_color=false | grep '^BM_'

echo "== Start-up"
times=()
for run in 1 2 3 4 5 6 7; do
  start=$EPOCHREALTIME
  "$sim" --content "$content" --prefs "$scratch/startup.sqlite" --seconds 0 >/dev/null
  end=$EPOCHREALTIME
  times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", (b - a) * 1000 }')")
done
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 4p)
figure "arena-sim --seconds 0, median of 7 runs" "$median" ms "<=" 150

echo "== Determinism: whole matches, ten seeds, two processes each"
same=0
for seed in 1 2 3 4 5 6 7 8 9 10; do
  for run in a b; do
    rm -f "$scratch/det.sqlite"
    "$sim" --content "$content" --prefs "$scratch/det.sqlite" --seed "$seed" --autoplay \
      --matches 1 --reset-progress --report "$scratch/$run.json" >"$scratch/$run.log"
  done
  if cmp -s "$scratch/a.log" "$scratch/b.log" && cmp -s "$scratch/a.json" "$scratch/b.json"; then
    same=$((same + 1))
  else
    echo "  seed $seed: the two runs differ"
  fi
done
figure "seeds whose two runs match (log, report, state hash)" "$same" "of 10" "=" 10

echo "== Soak: $soak autoplayed matches under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset test >/dev/null
cmake --build --preset test -j "$jobs" --target arena-sim >&2
asan_sim=build/test/app/arena-sim
# The matches are shared among processes, one a core, each a session of many matches.
procs=$(( jobs < soak ? jobs : soak ))
start=$EPOCHREALTIME
pids=()
for p in $(seq 1 "$procs"); do
  matches=$(( soak / procs + (p <= soak % procs ? 1 : 0) ))
  "$asan_sim" --content "$content" --prefs "$scratch/soak$p.sqlite" --seed "$p" --autoplay \
    --matches "$matches" --reset-progress --report "$scratch/soak$p.json" \
    >/dev/null 2>"$scratch/soak$p.err" &
  pids+=($!)
done
failed=0
for i in "${!pids[@]}"; do
  p=$((i + 1))
  if ! wait "${pids[$i]}" || [ -s "$scratch/soak$p.err" ]; then
    failed=$((failed + 1))
    echo "  process $p failed:"
    head -n 20 "$scratch/soak$p.err" | sed 's/^/    /'
  fi
done
end=$EPOCHREALTIME
seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }')
echo "  $soak matches in $procs processes (one session each): $seconds s"
figure "processes with a sanitizer report or a failure" "$failed" "" "=" 0

exit $status
