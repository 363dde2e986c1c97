#!/usr/bin/env bash
# The real lumaro on a private desktop (Xvfb, openbox, xcompmgr, a panel's tray on the
# session bus, so the tray menu waits in the tray as on a desktop with a panel), wand
# tutorial and welcome marked seen, no festival season from the date unless a phase asks for
# it: CPU % of one core, wake-ups per second (voluntary context switches of all its threads),
# resident and private memory, phase by phase:
#   sitting cat            60 s of a cat sitting on its tree (its idle clips included), and
#                          the seconds of it in which the cat only breathed and blinked
#   screen saver on        60 s with the screen saver on (nothing moves on screen)
#   walking on the floor   Alt held near the floor draws the wand: the cat leaps down and
#                          follows it to the screen's far side; Alt let go, it walks back and
#                          leaps home (the phase ends once it sits at home again)
#   walking, again         the same walk once more, its clips decoded by the first
#   den open               60 s with the den open, on the page it opens on
#   sitting, season        60 s of a sitting cat with the season of today's date (snow
#                          falling, decorations, on the days of one)
#   perched on a row       60 s of a cat perched on a row of another program's window, read
#                          through that program's accessibility tree (the interface
#                          stepping's end-to-end scenario puts it there, on a desktop of its
#                          own with the accessibility bus and xcompmgr, and holds it while
#                          this script measures)
#   bare panel             the floor under those figures: a bare panel of the app's kind
#                          (bench/panel/panel_floor.cpp) on the same desktop, one blit of a
#                          ready picture a frame: at the resting clock's 10 Hz, a clip's 60
#                          frames a second in place, walking along the floor at 60, the
#                          wand walk's least (the walking cat's rectangle with its shadow,
#                          out to a wand swaying at the far side and home, the pointer asked
#                          30 times a second as the wand's poll asks) and the season's 54
#                          flakes at the snow's 30 frames a second, each flake repainted as
#                          its own rectangle
# and the time from start to the first painted cat with a warm cache. Beside each phase, in
# the same seconds, the same figures of the desktop snow program xsnow on a second private
# display (Xvfb, openbox, xcompmgr), so every figure has a reference measured with it.
# Run by hand, not in CI, on the product build (the compiler and flags of the .deb):
#
#   cmake --preset dev
#   cmake --build --preset dev --target lumaro_testing lumaro_screen_probe \
#     lumaro_test_tray_host e2e_uistepping_tests lumaro_test_window panel_floor
#   bench/app_idle.sh build/dev [seconds per phase, default 60]
#
# Without e2e_uistepping_tests built the perched phase is skipped, without panel_floor the
# bare panel's; without xsnow
# (/usr/games/xsnow, scripts/setup installs it) the reference is.
#
# APP_IDLE_LONG_MINUTES=<n> measures only a sitting cat over n minutes instead: each minute as
# a phase (xsnow beside it), the first ten minutes together (the sitting goal's ten minutes,
# clips included, and the seconds of them at rest), and the slopes of private memory, of its
# written part and of resident memory from minute 10 on (least-squares fits, MB per hour).
#
# APP_IDLE_KEEP=<dir> keeps the app's log there (each line after the uptime it came at),
# with each phase's wake-ups per thread (tid, count, name) and a per-second trace
# (uptime, CPU ticks, wake-ups), to find which thread wakes and when.
#
# APP_IDLE_PERF="<phase> ..." (with APP_IDLE_KEEP) records the app with perf over the named
# phases (walking, walking-again, season, sitting...): <dir>/<phase>.perf, with DWARF call
# graphs, for `perf report -i`. Those phases' figures then count the stack copies perf takes.
#
# The load average is printed with the figures: on a busy machine every wake-up costs more.
#
# Goals: sitting <= 0.5 % of one core and <= 30 wake-ups/s (at rest <= 0.2 %, <= 10/s);
# with the season <= 1.5 %; walking and the den <= 3 %; screen saver <= 0.05 %, <= 2
# wake-ups/s; private <= 40 MB after 10 minutes, flat over an hour; resident <= 80 MB;
# first painted cat <= 0.5 s.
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
for program in Xvfb openbox xcompmgr xset xdotool dbus-daemon; do
  command -v "$program" >/dev/null || { echo "app_idle: $program is not installed (scripts/setup)" >&2; exit 2; }
done

home=$(mktemp -d /tmp/lumaro-bench.XXXXXX)
pids=()
desktop_pids=()
bus_pid=""
keep=${APP_IDLE_KEEP:-}
cleanup() {
  # Only what still runs as this script's own job, and the session bus, which runs until here:
  # the number of one that ended and was waited for may belong to another process by now.
  local running pid
  running=" $(jobs -pr | tr '\n' ' ') "
  for pid in "${pids[@]}" "${desktop_pids[@]}"; do
    [[ "$running" == *" $pid "* ]] && kill "$pid" 2>/dev/null || true
  done
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  if [ -n "$keep" ]; then mkdir -p "$keep" && cp "$home"/lumaro.log "$home"/perch.log "$home"/*.threads "$home"/*.trace "$keep"/ 2>/dev/null || true; fi
  rm -rf "$home"
}
trap cleanup EXIT

# A private desktop: a display number free from `first` on, its X server, window manager
# and compositor. Prints the display's name.
private_desktop() {
  local first=$1 name="" n server
  for n in $(seq "$first" 250); do
    [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ] || continue
    Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
    server=$!
    # Ours once it answers and its lock names it: a bench started in the same second may have
    # taken the number first, and its server would answer as well.
    for _ in $(seq 100); do
      kill -0 "$server" 2>/dev/null || break
      if DISPLAY=":$n" xset q >/dev/null 2>&1 && [ "$(tr -d ' ' 2>/dev/null < "/tmp/.X$n-lock")" = "$server" ]; then
        name=":$n"
        break
      fi
      sleep 0.1
    done
    if [ -n "$name" ]; then
      desktop_pids+=("$server")
      break
    fi
    kill "$server" 2>/dev/null || true
  done
  [ -n "$name" ] || { echo "app_idle: no free display number" >&2; return 2; }
  DISPLAY="$name" openbox --sm-disable >/dev/null 2>&1 &
  desktop_pids+=($!)
  DISPLAY="$name" xcompmgr >/dev/null 2>&1 &
  desktop_pids+=($!)
  desktop_name=$name
}
private_desktop 150 || exit 2
display=$desktop_name
export DISPLAY="$display"

# The reference: xsnow on a display of its own, with its defaults and no settings file.
xsnow_program=$(command -v xsnow || echo /usr/games/xsnow)
ref=""
if [ -x "$xsnow_program" ]; then
  private_desktop "$(( ${display#:} + 1 ))" || exit 2
  ref_display=$desktop_name
  mkdir -p "$home/xsnow"
  HOME="$home/xsnow" DISPLAY="$ref_display" GDK_BACKEND=x11 DBUS_SESSION_BUS_ADDRESS=disabled: \
    "$xsnow_program" -defaults -noconfig -hidemenu >/dev/null 2>&1 &
  ref=$!
  desktop_pids+=("$ref")
fi
# A desktop session has its bus (without one the toolkit spends its start asking for one)
# and, on it, the panel's tray.
bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS=$(echo "$bus" | sed -n 1p)
bus_pid=$(echo "$bus" | sed -n 2p)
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
# The app's environment, as env(1) takes it; the season only when asked for.
lumaro_vars() {
  vars=(HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
    XDG_RUNTIME_DIR="$home/runtime" LUMARO_FESTIVAL_CALENDAR="${LUMARO_FESTIVAL_CALENDAR:-off}")
}
run_lumaro() {
  lumaro_vars
  # env execs the app: $! is the app itself.
  env "${vars[@]}" "$lumaro" > >(stamp_lines >>"$home/lumaro.log") 2>&1 &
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
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }
# Voluntary context switches per thread of process $1 ("tid count name"). A thread's count
# leaves /proc with the thread (idle pool threads retire after a while), so a phase adds up
# each thread's growth second by second instead of subtracting two sums.
thread_switches() {
  for status in /proc/"$1"/task/*/status; do
    awk -v tid="${status%/status}" '/^Name:/ {name = $2} /^voluntary_ctxt_switches/ {sub(/.*\//, "", tid); print tid, $2, name}' "$status" 2>/dev/null || true
  done
}
rss_mb() { awk '/^VmRSS/ {printf "%.1f", $2 / 1024}' "/proc/$1/status"; }
# Private memory (USS): the pages only this process holds; resident counts shared library
# pages too.
uss_mb() { awk '/^Private_(Clean|Dirty):/ {kb += $2} END {printf "%.1f", kb / 1024}' "/proc/$1/smaps_rollup"; }
# Its written part only (heap, stacks, pictures): a file's clean pages count as private while
# no other process maps them, so the private figure moves as other copies of the same
# program and libraries come and go on the machine; this one does not.
dirty_mb() { awk '/^Private_Dirty:/ {kb += $2} END {printf "%.1f", kb / 1024}' "/proc/$1/smaps_rollup"; }
# Where resident memory lies: the pages read from mapped files (the program, its libraries,
# fonts), which the program's own work does not change, and the written pages (heap,
# pictures, stacks, the libraries' relocated data); the two add up to resident memory but for
# the few pages of the kernel's own mappings.
resident_parts() {
  awk -v n="$1" -v exe="$(readlink "/proc/$2/exe")" '
    /^[0-9a-f]+-[0-9a-f]+ / { name = $6 }
    /^Rss:/ { if (name ~ /^\//) { files += $2; if (name == exe) own += $2 } if (name == "[heap]") heap += $2 }
    /^Anonymous:/ { written += $2; if (name ~ /^\//) { files -= $2; if (name == exe) own -= $2 } }
    END { printf "%-22s mapped files %.1f MB (the program %.1f), written %.1f MB (the heap %.1f)\n", n,
      files / 1024, own / 1024, written / 1024, heap / 1024 }' "/proc/$2/smaps"
}

# One second's wake-ups of process $1 since its sample in file $2 (the sample is renewed);
# the second's count per thread goes to file $3 when given.
switches_since() {
  local pid=$1 sample=$2 out=${3:-/dev/null} grown
  thread_switches "$pid" >"$sample.now"
  # Threads born since the sample count from zero.
  grown=$(awk -v out="$out" 'NR == FNR {before[$1] = $2; next}
    {d = $2 - ($1 in before ? before[$1] : 0); g += d; print $1, d, $3 > out} END {print g + 0}' \
    "$sample" "$sample.now")
  mv "$sample.now" "$sample"
  echo "$grown"
}

# measure LABEL NAME [UNTIL]: the app's figures over the phase's seconds, or until the file
# UNTIL exists (at most five phases' seconds then), and the reference's over the same
# seconds.
measure() {
  local label=$1 name=$2 until=${3:-} most=$phase c0 r0 t0 c1 r1 t1 w=0 rw=0 grown ticks last seconds=0
  [ -n "$until" ] && most=$((phase * 5))
  c0=$(cpu_ticks "$app"); t0=$(date +%s.%N); last=$c0
  echo "$(cut -d' ' -f1 /proc/uptime) start" >"$home/$name.trace"
  thread_switches "$app" >"$home/switches"
  if [ -n "$ref" ]; then r0=$(cpu_ticks "$ref"); thread_switches "$ref" >"$home/ref.switches"; fi
  : >"$home/$name.threads"
  local recorder=""
  if [ -n "${APP_IDLE_PERF:-}" ] && [ -n "${APP_IDLE_KEEP:-}" ] && [[ " $APP_IDLE_PERF " == *" $name "* ]]; then
    perf record -q -k CLOCK_BOOTTIME -F 999 --call-graph dwarf,16384 -p "$app" -o "$APP_IDLE_KEEP/$name.perf" \
      >/dev/null 2>&1 &
    recorder=$!
  fi
  while [ "$seconds" -lt "$most" ]; do
    [ -n "$until" ] && [ -e "$until" ] && break
    sleep 1
    seconds=$((seconds + 1))
    grown=$(switches_since "$app" "$home/switches" "$home/$name.threads.now")
    awk 'NR == FNR {n[$1] = $2; who[$1] = $3; next} {n[$1] += $2; who[$1] = $3} END {for (t in n) print t, n[t], who[t]}' \
      "$home/$name.threads" "$home/$name.threads.now" | sort -k2,2nr >"$home/$name.threads.sum"
    mv "$home/$name.threads.sum" "$home/$name.threads"
    w=$((w + grown))
    [ -n "$ref" ] && rw=$((rw + $(switches_since "$ref" "$home/ref.switches")))
    # The per-second trace: uptime, CPU ticks and wake-ups in that second.
    ticks=$(cpu_ticks "$app")
    echo "$(cut -d' ' -f1 /proc/uptime) $((ticks - last)) $grown" >>"$home/$name.trace"
    last=$ticks
  done
  c1=$(cpu_ticks "$app"); t1=$(date +%s.%N)
  if [ -n "$recorder" ]; then kill -INT "$recorder" 2>/dev/null || true; wait "$recorder" || true; fi
  figures "$(printf '%-22s' "$label")" "$app" $((c1 - c0)) "$w" "$t0" "$t1"
  printf "   over %.0f s, load %s\n" "$(awk -v a="$t0" -v b="$t1" 'BEGIN {print b - a}')" "$(cut -d' ' -f1 /proc/loadavg)"
  if [ -n "$ref" ]; then
    r1=$(cpu_ticks "$ref")
    figures "  $(printf '%-20s' "beside it, xsnow")" "$ref" $((r1 - r0)) "$rw" "$t0" "$t1"
    echo
  fi
}

# figures LABEL PID TICKS WAKE-UPS T0 T1: one process's line of a phase from T0 to T1 (its CPU
# ticks and wake-ups over them, its memory now), without the line's end.
figures() {
  awk -v n="$1" -v c="$3" -v w="$4" -v t0="$5" -v t1="$6" -v hz="$ticks_per_second" \
      -v rss="$(rss_mb "$2")" -v uss="$(uss_mb "$2")" 'BEGIN {
        s = t1 - t0
        printf "%s cpu %6.2f %% of one core   wake-ups %7.1f /s   resident %6.1f MB   private %6.1f MB", n, 100 * c / hz / s, w / s, rss, uss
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

# The figures of a phase's trace (or of several phases' traces one after another), every
# second counted.
trace_figures() {
  local label=$1 name=$2
  awk -v n="$label" -v hz="$ticks_per_second" '
    $2 == "start" { from = $1; next }
    { s += $1 - from; c += $2; w += $3; from = $1 }
    END { printf "%-22s cpu %6.2f %% of one core   wake-ups %7.1f /s   over %.0f s\n", n, 100 * c / hz / s, w / s, s }' \
    "$home/$name.trace"
}

sleep 2  # the cat settles on its tree
echo "lumaro idle bench ($phase s per phase, display $display, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg))"
[ -n "$ref" ] || echo "(no reference: xsnow is not installed)"
printf "%-22s %.3f s\n" "first painted cat" "$first"

# The long run: each minute a phase of its own (CPU, wake-ups, memory, xsnow beside it), the
# first ten minutes summed as the sitting cat's figure (clips included, and at rest), and
# the slopes from minute 10 on of private memory, of its written part and of resident memory.
long=${APP_IDLE_LONG_MINUTES:-0}
if [ "$long" -gt 0 ]; then
  phase=60
  # The server's own screen saver starts after ten minutes without input: the long run
  # measures a cat on a screen that stays lit.
  xset s off
  : >"$home/private.minutes"
  : >"$home/sitting-10.trace"
  report() {
    printf "%-22s private %s MB (written %s MB)   resident %s MB   load %s\n" "$1" "$(uss_mb "$app")" \
      "$(dirty_mb "$app")" "$(rss_mb "$app")" "$(cut -d' ' -f1 /proc/loadavg)"
  }
  ref_wakeups() { thread_switches "$ref" | awk '{n += $2} END {print n + 0}'; }
  if [ -n "$ref" ]; then r0=$(cpu_ticks "$ref"); rw0=$(ref_wakeups); fi
  t0=$(date +%s.%N)
  for minute in $(seq "$long"); do
    measure "minute $minute" "minute-$minute"
    echo "$minute $(uss_mb "$app") $(rss_mb "$app") $(dirty_mb "$app")" >>"$home/private.minutes"
    [ "$minute" -le 10 ] && cat "$home/minute-$minute.trace" >>"$home/sitting-10.trace"
    if [ "$minute" -eq "$(( long < 10 ? long : 10 ))" ]; then
      trace_figures "sitting cat, $minute min" sitting-10
      at_rest "  of which at rest" sitting-10
      if [ -n "$ref" ]; then
        awk -v c="$(( $(cpu_ticks "$ref") - r0 ))" -v w="$(( $(ref_wakeups) - rw0 ))" -v t0="$t0" \
            -v t1="$(date +%s.%N)" -v hz="$ticks_per_second" 'BEGIN {
            printf "  %-20s cpu %6.2f %% of one core   wake-ups %7.1f /s\n", "beside it, xsnow", 100 * c / hz / (t1 - t0), w / (t1 - t0) }'
      fi
      report "after $minute minutes"
      echo
    fi
  done
  [ "$long" -gt 10 ] && report "after $long minutes"
  awk 'NR >= 10 { n++; sx += $1; sy += $2; sd += $4; sr += $3; sxx += $1 * $1; sxy += $1 * $2; sxd += $1 * $4; sxr += $1 * $3 }
    END {
      if (n < 2) { print "private memory slope   needs 11 minutes or more"; exit }
      d = n * sxx - sx * sx
      printf "slopes, MB per hour    private %+.2f   written %+.2f   resident %+.2f (minutes 10 to %d, least squares)\n",
        60 * (n * sxy - sx * sy) / d, 60 * (n * sxd - sx * sd) / d, 60 * (n * sxr - sx * sr) / d, $1
    }' "$home/private.minutes"
  [ -n "$keep" ] && mkdir -p "$keep" && cp "$home/private.minutes" "$keep/" 2>/dev/null
  echo "load at the end        $(cut -d' ' -f1-3 /proc/loadavg)"
  exit 0
fi

measure "sitting cat" sitting
at_rest "  of which at rest" sitting
resident_parts "  resident, of which" "$app"
xset s activate
sleep 3  # the idle monitor reads the screen saver every 2 s
measure "screen saver on" screen-saver
xset s reset
sleep 3

# Walking: the wand near the floor, on the screen's far side from the tree; the cat follows
# it down and along, then walks home once Alt is let go. Driven in the background while the
# phase measures; the phase ends once the cat sits at home again.
walk() {
  local done=$1 tx ty tw th px py pw ph floor far cx now same=0
  read -r tx ty tw th < <("$probe" tree) || { echo "walking: no tree on screen" >"$done.why"; touch "$done"; return; }
  read -r px py pw ph < <("$probe" pet) || { echo "walking: no cat on screen" >"$done.why"; touch "$done"; return; }
  floor=$((ty + th - 20))
  # The far side of the screen from the tree.
  if [ $((tx + tw / 2)) -gt 960 ]; then far=150; else far=1770; fi
  xdotool mousemove $((tx + tw / 2)) "$floor"
  xdotool keydown alt
  for step in 1 2 3 4 5 6; do
    xdotool mousemove $((tx + tw / 2 + (far - tx - tw / 2) * step / 6)) "$floor"
    sleep 0.2
  done
  # At the wand (within two bodies of it), or given up after the phase's seconds.
  for _ in $(seq $((phase * 2))); do
    if read -r px py pw ph < <("$probe" pet); then
      cx=$((px + pw / 2))
      [ $((cx > far ? cx - far : far - cx)) -le $((pw * 2)) ] && break
    fi
    sleep 0.5
  done
  xdotool keyup alt
  # Home: on its tree (its middle over the tree's width), sitting still (in two looks a
  # second apart; it may sit on another platform than before).
  local before=""
  for _ in $(seq $((phase * 2))); do
    sleep 1
    now=$("$probe" pet || true)
    if [ -n "$now" ] && [ -n "$before" ] && awk -v a="$now" -v b="$before" -v l="$tx" -v r="$((tx + tw))" 'BEGIN {
         split(a, p); split(b, q); cx = p[1] + p[3] / 2
         for (i = 1; i <= 4; i++) if (p[i] - q[i] > 6 || q[i] - p[i] > 6) exit 1
         exit !(cx >= l && cx <= r) }'; then
      same=$((same + 1))
      [ "$same" -ge 2 ] && break
    else
      same=0
    fi
    before=$now
  done
  [ "$same" -ge 2 ] || echo "walking: the cat did not sit at home again within $((phase * 2)) s" >"$done.why"
  touch "$done"
}
walk "$home/walked" &
walker=$!
pids+=("$walker")
measure "walking on the floor" walking "$home/walked"
wait "$walker" || true
[ -e "$home/walked.why" ] && echo "walking phase          $(cat "$home/walked.why")"
sleep 2
# The same walk again: its clips now come from the movie service's frame cache, as on every
# walk after a start's first.
walk "$home/walked-again" &
walker=$!
pids+=("$walker")
measure "walking, again" walking-again "$home/walked-again"
wait "$walker" || true
[ -e "$home/walked-again.why" ] && echo "walking again          $(cat "$home/walked-again.why")"
sleep 2

# The den: a second start of the app asks the running one to show itself, and with a tray
# that brings the den forward.
lumaro_vars
env "${vars[@]}" "$lumaro" >>"$home/lumaro.log" 2>&1 || true
den_shown=""
for _ in $(seq 100); do
  xdotool search --name "桌面小窝" >/dev/null 2>&1 && { den_shown=yes; break; }
  sleep 0.2
done
if [ -n "$den_shown" ]; then
  sleep 3  # the den's pictures load and its opening ends
  measure "den open" den
else
  echo "den open               the den did not open"
fi
awk '/^VmHWM/ {printf "%-22s %.1f MB\n", "peak resident", $2 / 1024}' "/proc/$app/status"

# The season of today's date: the app again, with the festival calendar on.
kill -TERM "$app"; wait "$app" || true
LUMARO_FESTIVAL_CALENDAR=on run_lumaro
pids+=($app)
if "$probe" wait-pet 30 >/dev/null; then
  sleep 5  # the season's decorations are drawn
  measure "sitting, season" season
  at_rest "  of which at rest" season
else
  echo "sitting, season        the cat never showed"
fi

# Perched on a row: the sitting cat leaves first, so the two never share the machine.
stepping="$build/tests/e2e/e2e_uistepping_tests"
if [ -x "$stepping" ]; then
  kill -TERM "$app"; wait "$app" || true
  # From here the scenario starts and stops the app: its number is not this script's to signal.
  app=""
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
  app=""
else
  echo "perched on a row       skipped: $stepping is not built"
fi
# The bare panel, once the app has left: what the same repaints cost with nothing else to do.
floor_program="$build/bench/panel_floor"
if [ -x "$floor_program" ]; then
  if [ -n "$app" ]; then
    kill -TERM "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
  fi
  for mode in rest loop walk chase snow; do
    case $mode in
      rest) label="bare panel, 10 Hz" ;;
      loop) label="bare panel, a clip" ;;
      walk) label="bare panel, walking" ;;
      chase) label="bare panel, wand walk" ;;
      snow) label="bare panel, snow" ;;
    esac
    # It leaves by itself some seconds after the phase.
    "$floor_program" "$mode" $((phase + 10)) >/dev/null 2>&1 &
    app=$!
    pids+=("$app")
    sleep 2  # its window is mapped and composited
    measure "$label" "floor-$mode"
    [ "$mode" = rest ] && resident_parts "  resident, of which" "$app"
    kill -TERM "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
  done
else
  echo "bare panel             skipped: $floor_program is not built"
fi
echo "load at the end        $(cut -d' ' -f1-3 /proc/loadavg)"
