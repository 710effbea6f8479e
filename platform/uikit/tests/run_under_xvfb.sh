#!/bin/sh
# Runs a program on a private Xvfb server with Qt's xcb plugin. Xvfb picks a
# free display itself (-displayfd) and stops with the script. Exits 77 (the
# test is skipped) when Xvfb is not installed.
set -u
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "Xvfb is not installed (Debian package xvfb): the real-window run is skipped"
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/uikit-xvfb.XXXXXX") || exit 1
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$work/display" \
  >"$work/xvfb.log" 2>&1 &
xvfb=$!
cleanup() {
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT INT TERM
# The display number is written once the server accepts clients.
tries=0
while [ ! -s "$work/display" ]; do
  if ! kill -0 "$xvfb" 2>/dev/null; then
    echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1
  fi
  tries=$((tries + 1))
  [ "$tries" -gt 100 ] && { echo "Xvfb gave no display in 10 s"; exit 1; }
  sleep 0.1
done
# libxkbcommon-x11 hands strndup buffers that are not NUL-terminated, which
# is allowed; AddressSanitizer's strict string checks would stop the run there.
if [ -n "${ASAN_OPTIONS:-}" ]; then
  export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
fi
DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb "$@"
