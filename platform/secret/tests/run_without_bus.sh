#!/bin/sh
# Runs a test program as in a bare X session: no session bus, a private
# Xvfb for the keyring's prompter (run_under_xvfb.sh), a temporary home.
# 77 (skipped) when Xvfb, dbus-daemon or gnome-keyring-daemon is not
# installed.
set -u
for p in dbus-daemon gnome-keyring-daemon; do
  command -v "$p" >/dev/null 2>&1 || { echo "$p is not installed"; exit 77; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/secret-bus.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT INT TERM
mkdir -p "$work/home" "$work/run" && chmod 700 "$work/run"
"$(dirname "$0")/../../uikit/tests/run_under_xvfb.sh" env -u DBUS_SESSION_BUS_ADDRESS \
  HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config" \
  XDG_RUNTIME_DIR="$work/run" "$@"
