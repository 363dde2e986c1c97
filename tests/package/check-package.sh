#!/usr/bin/env bash
# check-package.sh <build folder> <version>: makes the .deb with cpack, checks what it holds,
# extracts it into a temporary root and starts the binary from there. Exit 77: a program the
# check needs is missing (skipped).
set -uo pipefail

build=$1
version=$2
arch=$(dpkg --print-architecture)
deb_name="lumaro_${version}_${arch}.deb"

for tool in cpack dpkg-deb dpkg-shlibdeps desktop-file-validate file Xvfb dbus-daemon; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is missing"; exit 77; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/lumaro-package.XXXXXX")
xvfb_pid=""
bus_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill -KILL "$app_pid" 2>/dev/null
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Waits (at most $1 seconds) until the command that follows succeeds.
wait_for() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ "$SECONDS" -ge "$deadline" ] && return 1
    sleep 0.1
  done
}

# ---- the package
start=$SECONDS
if ! cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL: cpack did not make the package"
  exit 1
fi
echo "cpack took $((SECONDS - start)) s"
deb="$work/out/$deb_name"
[ -f "$deb" ] || { ls "$work/out"; echo "FAIL: no $deb_name"; exit 1; }

contents=$(dpkg-deb --contents "$deb" | awk '{print $6}')
expect_path() { grep -qx "$1" <<<"$contents" || fail "the package lacks $1"; }
expect_path ./usr/bin/lumaro
expect_path ./usr/share/applications/lumaro.desktop
expect_path ./usr/share/lumaro/resources/params.json
expect_path ./usr/share/lumaro/resources/LumaroAppIcon.png
expect_path ./usr/share/lumaro/resources/raz77_clips.json
for size in 16 22 24 32 48 64 128 256; do
  expect_path "./usr/share/icons/hicolor/${size}x${size}/apps/lumaro.png"
done
expect_path ./usr/share/man/man1/lumaro.1.gz
expect_path ./usr/share/doc/lumaro/copyright
expect_path ./usr/share/doc/lumaro/changelog.gz
# Nothing outside /usr, nothing of the build folder.
grep -v -e '^\./$' -e '^\./usr/' <<<"$contents" | grep -q . && fail "the package holds files outside /usr"

[ "$(dpkg-deb --field "$deb" Package)" = lumaro ] || fail "the package is not named lumaro"
[ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
depends=$(dpkg-deb --field "$deb" Depends)
grep -q 'libqt6widgets6' <<<"$depends" || fail "the dependencies lack Qt Widgets: $depends"
grep -q 'libc6' <<<"$depends" || fail "the dependencies lack the C library: $depends"
grep -q 'hicolor-icon-theme' <<<"$depends" || fail "the dependencies lack the icon theme: $depends"
grep -q 'desktop-file-utils' <<<"$(dpkg-deb --field "$deb" Recommends)" || fail "desktop-file-utils is not recommended"

# ---- extracted into a temporary root
root="$work/root"
dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb -x"; exit 1; }
entry="$root/usr/share/applications/lumaro.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate refused the entry"
grep -qx 'Exec=lumaro %u' "$entry" || fail "the entry does not start 'lumaro %u'"
grep -qx 'MimeType=x-scheme-handler/pelko-pair;' "$entry" || fail "the entry does not claim pelko-pair"
grep -qx 'Icon=lumaro' "$entry" || fail "the entry's icon is not lumaro"
for size in 16 256; do
  file "$root/usr/share/icons/hicolor/${size}x${size}/apps/lumaro.png" | grep -q "PNG image data, $size x $size" ||
    fail "the ${size}px icon is not a ${size}x${size} PNG"
done
# The debug information stays in the build.
file "$root/usr/bin/lumaro" | grep -q ', stripped$' || fail "the packaged binary is not stripped: $(file "$root/usr/bin/lumaro")"

# The binary from the root, on a display and a session bus of its own, with a fresh home.
display_fd="$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$display_fd" >/dev/null 2>&1 &
xvfb_pid=$!
wait_for 30 test -s "$display_fd" || { echo "FAIL: Xvfb did not start"; exit 1; }
display=":$(head -n1 "$display_fd")"
bus_address=$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=4 4>"$work/bus-pid" | head -n1)
bus_pid=$(cat "$work/bus-pid")
[ -n "$bus_address" ] || { echo "FAIL: no session bus"; exit 1; }

mkdir -p "$work/home"
log="$work/lumaro.log"
env -i PATH=/usr/bin:/bin HOME="$work/home" DISPLAY="$display" DBUS_SESSION_BUS_ADDRESS="$bus_address" \
  XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
  XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work" QT_NO_GLIB=1 \
  LSAN_OPTIONS="${LSAN_OPTIONS:-}" "$root/usr/bin/lumaro" >"$log" 2>&1 &
app_pid=$!
resources=$(realpath "$root/usr/share/lumaro/resources")
if wait_for 120 grep -q '^lumaro: started' "$log"; then
  grep -qx "lumaro: resources in $resources" "$log" ||
    fail "the binary did not use the packaged resources: $(grep 'resources' "$log")"
  kill -TERM "$app_pid"
  wait "$app_pid"
  code=$?
  app_pid=""
  [ "$code" -eq 0 ] || fail "lumaro left with $code after SIGTERM"
else
  fail "the extracted lumaro did not start"
fi
if [ "$failures" -ne 0 ]; then
  echo "---- lumaro's log"
  tail -n 40 "$log"
  exit 1
fi
echo "package $deb_name: $(du -h "$deb" | cut -f1), checked"
