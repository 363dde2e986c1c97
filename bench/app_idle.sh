#!/usr/bin/env bash
# The real lumaro sitting on a private desktop (Xvfb, openbox, xcompmgr, a panel's tray on
# the session bus, so the tray menu waits in the tray as on a desktop with a panel), wand
# tutorial and welcome marked seen, no festival season from the date (the figures do not
# depend on the day they are taken): CPU % of one core, wake-ups per second (voluntary context switches of all
# its threads), resident and private memory over 60 s of a sitting cat, then over 60 s with the
# screen saver on (nothing moves on screen), and the time from start to the first painted
# cat with a warm cache; then over 60 s of a cat perched on a row of another program's
# window, read through that program's accessibility tree (the interface stepping's
# end-to-end scenario puts it there, on a desktop of its own with the accessibility bus and
# xcompmgr, and holds it while this script measures). Run by hand, not in CI:
#
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
#   cmake --build build/release --target lumaro_testing lumaro_screen_probe \
#     lumaro_test_tray_host e2e_uistepping_tests lumaro_test_window
#   bench/app_idle.sh build/release [seconds per phase, default 60]
#
# Without e2e_uistepping_tests built the perched phase is skipped.
#
# APP_IDLE_KEEP=<dir> keeps the app's log there (each line after the uptime it came at),
# with each phase's wake-ups per thread (tid, count, name) and a per-second trace
# (uptime, CPU ticks, wake-ups), to find which thread wakes and when.
#
# LUMARO_FESTIVAL_CALENDAR=on measures the desktop with the season of today's date instead.
#
# The load average is printed with the figures: on a busy machine every wake-up costs more.
#
# Goals: sitting <= 0.5 % of one core, <= 2 wake-ups/s when nothing moves, <= 80 MB
# resident, first frame <= 0.7 s.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
phase=${2:-60}
# The app's test build: the app users run, with the festival switch above read.
lumaro="$build/bin/lumaro-testing"
probe="$build/bin/lumaro_screen_probe"
tray="$build/bin/lumaro_test_tray_host"
for tool in "$lumaro" "$probe" "$tray"; do
  [ -x "$tool" ] || { echo "app_idle: $tool is missing; build it first (see the top of this script)" >&2; exit 2; }
done
for program in Xvfb openbox xcompmgr xset dbus-daemon; do
  command -v "$program" >/dev/null || { echo "app_idle: $program is not installed (scripts/setup)" >&2; exit 2; }
done

home=$(mktemp -d /tmp/lumaro-bench.XXXXXX)
pids=()
keep=${APP_IDLE_KEEP:-}
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if [ -n "$keep" ]; then mkdir -p "$keep" && cp "$home"/lumaro.log "$home"/perch.log "$home"/*.threads "$home"/*.trace "$keep"/ 2>/dev/null || true; fi
  rm -rf "$home"
}
trap cleanup EXIT

# A private display.
display=""
for n in $(seq 150 250); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "app_idle: no free display number" >&2; exit 2; }
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY="$display"
for _ in $(seq 100); do xset q >/dev/null 2>&1 && break; sleep 0.1; done
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
xcompmgr >/dev/null 2>&1 &
pids+=($!)
# A desktop session has its bus (without one the toolkit spends its start asking for one)
# and, on it, the panel's tray.
bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS=$(echo "$bus" | sed -n 1p)
pids+=("$(echo "$bus" | sed -n 2p)")
coproc tray_host { exec "$tray" --address "$DBUS_SESSION_BUS_ADDRESS"; }
pids+=("$tray_host_PID")
read -r -t 10 tray_state <&"${tray_host[0]}" || true
[ "${tray_state:-}" = ready ] || { echo "app_idle: the tray host did not start (${tray_state:-no answer})" >&2; exit 2; }
sleep 1

mkdir -p "$home/config/lumaro" "$home/data" "$home/cache" "$home/runtime"
chmod 700 "$home/runtime"
echo '{"mac.wand.tutorialCompleted.v1": true, "lumaro.mac.onboardingCompleted.v1": true}' \
  > "$home/config/lumaro/standard.json"
# Each log line with the uptime it came at, to line up with the per-second trace.
stamp_lines() { while IFS= read -r line; do printf '%s %s\n' "$(cut -d' ' -f1 /proc/uptime)" "$line"; done; }
run_lumaro() {
  HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
    XDG_RUNTIME_DIR="$home/runtime" LUMARO_FESTIVAL_CALENDAR="${LUMARO_FESTIVAL_CALENDAR:-off}" "$lumaro" > >(stamp_lines >>"$home/lumaro.log") 2>&1 &
  app=$!
}

# Warm the caches once: start, wait for the cat, leave.
run_lumaro
"$probe" wait-pet 30 >/dev/null || { echo "app_idle: the cat never showed"; cat "$home/lumaro.log"; exit 1; }
kill -TERM "$app"; wait "$app" || true

# Time to the first painted cat.
run_lumaro
pids+=($app)
first=$("$probe" wait-pet 30) || { echo "app_idle: the cat never showed"; exit 1; }

ticks_per_second=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$app/stat"; }
# Voluntary context switches per thread ("tid count"). A thread's count leaves /proc with
# the thread (idle pool threads retire after a while), so the phase adds up each thread's
# growth second by second instead of subtracting two sums.
thread_switches() {
  for status in /proc/"$app"/task/*/status; do
    awk -v tid="${status%/status}" '/^Name:/ {name = $2} /^voluntary_ctxt_switches/ {sub(/.*\//, "", tid); print tid, $2, name}' "$status" 2>/dev/null || true
  done
}
rss_mb() { awk '/^VmRSS/ {printf "%.1f", $2 / 1024}' "/proc/$app/status"; }
# Private memory (USS): the pages only this process holds; resident counts shared library
# pages too.
uss_mb() { awk '/^Private_(Clean|Dirty):/ {kb += $2} END {printf "%.1f", kb / 1024}' "/proc/$app/smaps_rollup"; }

measure() {
  local label=$1 name=$2 c0 t0 c1 t1 w=0 grown ticks last
  c0=$(cpu_ticks); t0=$(date +%s.%N); last=$c0
  echo "$(cut -d' ' -f1 /proc/uptime) start" >"$home/$name.trace"
  thread_switches >"$home/switches"
  for _ in $(seq "$phase"); do
    sleep 1
    thread_switches >"$home/switches.now"
    # Threads born during the phase count from zero.
    grown=$(awk -v out="$home/$name.threads.now" 'NR == FNR {before[$1] = $2; next}
      {d = $2 - ($1 in before ? before[$1] : 0); g += d; print $1, d, $3 > out} END {print g + 0}' \
      "$home/switches" "$home/switches.now")
    [ -f "$home/$name.threads" ] || : >"$home/$name.threads"
    awk 'NR == FNR {n[$1] = $2; who[$1] = $3; next} {n[$1] += $2; who[$1] = $3} END {for (t in n) print t, n[t], who[t]}' \
      "$home/$name.threads" "$home/$name.threads.now" | sort -k2,2nr >"$home/$name.threads.sum"
    mv "$home/$name.threads.sum" "$home/$name.threads"
    w=$((w + grown))
    mv "$home/switches.now" "$home/switches"
    # The per-second trace: uptime, CPU ticks and wake-ups in that second.
    ticks=$(cpu_ticks)
    echo "$(cut -d' ' -f1 /proc/uptime) $((ticks - last)) $grown" >>"$home/$name.trace"
    last=$ticks
  done
  c1=$(cpu_ticks); t1=$(date +%s.%N)
  awk -v n="$label" -v c="$((c1 - c0))" -v w="$w" -v t0="$t0" -v t1="$t1" -v hz="$ticks_per_second" \
      -v rss="$(rss_mb)" -v uss="$(uss_mb)" 'BEGIN {
        s = t1 - t0
        printf "%-22s cpu %6.2f %% of one core   wake-ups %7.1f /s   resident %6.1f MB   private %6.1f MB\n", n, 100 * c / hz / s, w / s, rss, uss
      }'
}

# The seconds of a phase in which the cat only breathed and blinked: none in which a clip
# played or began, nor the first seconds after one began (the longest of a resting cat's
# clips and hops run up to about eight seconds; a clip's end is not logged).
at_rest() {
  local label=$1 name=$2
  awk -v n="$label" -v hz="$ticks_per_second" -v settle=8 '
    NR == FNR { if ($2 == "clip:") clips[++k] = $1; next }
    $2 == "start" { from = $1; next }
    {
      quiet = 1
      for (i = 1; i <= k; i++) if (clips[i] <= $1 && clips[i] > from - settle) quiet = 0
      if (quiet) { s += $1 - from; c += $2; w += $3 }
      from = $1
    }
    END {
      if (s < 1) { printf "%-22s none (a clip always played)\n", n; exit }
      printf "%-22s cpu %6.2f %% of one core   wake-ups %7.1f /s   over %.0f s\n", n, 100 * c / hz / s, w / s, s
    }' "$home/lumaro.log" "$home/$name.trace"
}

sleep 2  # the cat settles on its tree
echo "lumaro idle bench ($phase s per phase, display $display, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg))"
printf "%-22s %.3f s\n" "first painted cat" "$first"
measure "sitting cat" sitting
at_rest "  of which at rest" sitting
xset s activate
sleep 3  # the idle monitor reads the screen saver every 2 s
measure "screen saver on" screen-saver
awk '/^VmHWM/ {printf "%-22s %.1f MB\n", "peak resident", $2 / 1024}' "/proc/$app/status"

# Perched on a row: the sitting cat leaves first, so the two never share the machine.
stepping="$build/tests/e2e/e2e_uistepping_tests"
if [ -x "$stepping" ]; then
  kill -TERM "$app"; wait "$app" || true
  # The scenario holds the perch while its standard input stays open: this script holds a
  # fifo's writing end until it has measured.
  mkfifo "$home/perch.in"
  "$stepping" --gtest_also_run_disabled_tests \
    --gtest_filter='LumaroUiStepping.DISABLED_ThePetStaysPerchedOnARowForTheIdleBench' \
    <"$home/perch.in" >"$home/perch.log" 2>&1 &
  scenario=$!
  pids+=("$scenario")
  exec {hold}>"$home/perch.in"
  perched=""
  for _ in $(seq 600); do
    perched=$(sed -n 's/^perched \([0-9]*\)$/\1/p' "$home/perch.log" | head -1)
    [ -n "$perched" ] && break
    kill -0 "$scenario" 2>/dev/null || break
    sleep 0.5
  done
  if [ -n "$perched" ]; then
    app=$perched
    sleep 2  # the landing's clips end
    measure "perched on a row" perched
    # Standard input ends: the scenario checks the cat is still on its row and leaves.
    exec {hold}>&-
    if wait "$scenario"; then
      echo "perched phase          the cat kept its row"
    else
      echo "perched phase          failed (the scenario's output follows)"; cat "$home/perch.log"
    fi
  else
    exec {hold}>&-
    echo "perched on a row       the cat never perched (the scenario's output follows)"; cat "$home/perch.log"
  fi
else
  echo "perched on a row       skipped: $stepping is not built"
fi
echo "load at the end        $(cut -d' ' -f1-3 /proc/loadavg)"
