#!/bin/sh
# Runs a test program as in a bare X session: no session bus, a private
# Xvfb for the keyring's prompter, a temporary home. 77 (skipped) when
# Xvfb, dbus-daemon or gnome-keyring-daemon is not installed.
set -u
for p in Xvfb dbus-daemon gnome-keyring-daemon; do
  command -v "$p" >/dev/null 2>&1 || { echo "$p is not installed"; exit 77; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/secret-bus.XXXXXX") || exit 1
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" \
  >"$work/xvfb.log" 2>&1 &
xvfb=$!
cleanup() {
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT INT TERM
tries=0
while [ ! -s "$work/display" ]; do
  if ! kill -0 "$xvfb" 2>/dev/null; then
    echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1
  fi
  tries=$((tries + 1))
  [ "$tries" -gt 100 ] && { echo "Xvfb gave no display in 10 s"; exit 1; }
  sleep 0.1
done
mkdir -p "$work/home" "$work/run" && chmod 700 "$work/run"
unset DBUS_SESSION_BUS_ADDRESS
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config" \
  XDG_RUNTIME_DIR="$work/run" DISPLAY=":$(cat "$work/display")"
"$@"
