#!/usr/bin/env bash
# The window list's cost to the perching pet: a private desktop (Xvfb, openbox) with 40 windows
# of another program (lumaro_test_window) spread and stacked over a 1920 x 1080 screen, and
# bench/perch_bench.cpp measuring `perchCandidates` and `sampleNow` on it. Run by hand, not in CI:
#
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
#   cmake --build build/release --target perch_bench lumaro_test_window
#   bench/perch_windows.sh build/release [repetitions, default 15]
#
# Goals: median `perchCandidates` <= 5 ms, median `sampleNow` <= 0.5 ms (wall time); the
# script ends with a line per goal and exits 1 when one is missed.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
repetitions=${2:-15}
bench="$build/bench/perch_bench"
helper="$build/bin/lumaro_test_window"
windows=40
for tool in "$bench" "$helper"; do
  [ -x "$tool" ] || { echo "perch_windows: $tool is missing; build it first (see the top of this script)" >&2; exit 2; }
done
for program in Xvfb openbox xdotool xset; do
  command -v "$program" >/dev/null || { echo "perch_windows: $program is not installed (scripts/setup)" >&2; exit 2; }
done

pids=()
scratch=$(mktemp -d /tmp/lumaro-perch-bench.XXXXXX)
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# A private display.
display=""
for n in $(seq 150 250); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "perch_windows: no free display number" >&2; exit 2; }
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY="$display"
for _ in $(seq 100); do xset q >/dev/null 2>&1 && break; sleep 0.1; done
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
# The window manager is up once it names the current desktop.
for _ in $(seq 100); do xdotool get_desktop >/dev/null 2>&1 && break; sleep 0.1; done

# The helpers close when their stdin ends: they all read one fifo this script holds open.
mkfifo "$scratch/commands"
exec 3<>"$scratch/commands"
# 40 windows, 8 columns by 5 rows, overlapping their neighbours so every top edge has
# windows in front of it to cut its spans.
for i in $(seq 0 $((windows - 1))); do
  x=$((40 + (i % 8) * 220)); y=$((60 + (i / 8) * 180))
  QT_QPA_PLATFORM=xcb "$helper" --test-rect "$x,$y,360,240" --test-title "perch bench $i" <"$scratch/commands" >/dev/null 2>&1 &
  pids+=($!)
done
managed() { xdotool search --onlyvisible --name '^perch bench [0-9]+$' 2>/dev/null | wc -l; }
for _ in $(seq 300); do [ "$(managed)" -ge "$windows" ] && break; sleep 0.1; done
[ "$(managed)" -ge "$windows" ] || { echo "perch_windows: only $(managed) windows came up" >&2; exit 1; }

"$bench" --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
  --benchmark_filter='perchCandidates|sampleNow' | tee "$scratch/results.txt"

# The medians (wall time) against the goals, in microseconds.
verdict=0
check() {
  local name=$1 goal=$2
  local median
  median=$(awk -v n="BM_${name}_median" '$1 == n {
      t = $2; u = $3
      if (u == "ns") t /= 1000; else if (u == "ms") t *= 1000; else if (u == "s") t *= 1000000
      print t }' "$scratch/results.txt")
  if [ -z "$median" ]; then
    echo "perch_windows: no median for $name" >&2; verdict=1; return
  fi
  if awk -v m="$median" -v g="$goal" 'BEGIN { exit !(m <= g) }'; then
    echo "$name: median $median us, goal <= $goal us: met"
  else
    echo "$name: median $median us, goal <= $goal us: MISSED"; verdict=1
  fi
}
check perchCandidates 5000
check sampleNow 500
exit $verdict
