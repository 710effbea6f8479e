#!/bin/sh
# Runs a test program on a private session bus with an unlocked
# gnome-keyring whose files live in a temporary home; 77 (skipped) when
# either is not installed.
set -eu
command -v dbus-run-session >/dev/null 2>&1 || exit 77
command -v gnome-keyring-daemon >/dev/null 2>&1 || exit 77
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
exec dbus-run-session -- sh -c '
  printf %s "keyring-test" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || exit 77
  exec "$@"' sh "$@"
