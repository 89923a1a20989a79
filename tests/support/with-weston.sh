#!/bin/sh
# Runs a test program on a headless Weston of its own: a runtime folder and a socket name of
# its own, so that it meets neither the caller's session nor another test's compositor. Weston
# is stopped afterwards.
set -u
runtime=$(mktemp -d)
chmod 700 "$runtime"
socket="tintora-test-$$"
XDG_RUNTIME_DIR="$runtime" weston --backend=headless-backend.so --socket="$socket" \
    --idle-time=0 --width=1024 --height=768 --log="$runtime/weston.log" &
compositor=$!
trap 'kill "$compositor" 2>/dev/null; wait "$compositor" 2>/dev/null; rm -rf "$runtime"' EXIT
tries=0
until [ -S "$runtime/$socket" ]; do
    if ! kill -0 "$compositor" 2>/dev/null || [ "$tries" -ge 1000 ]; then
        echo "weston did not start" >&2
        cat "$runtime/weston.log" >&2
        exit 1
    fi
    tries=$((tries + 1))
    sleep 0.01
done
# The program's own display only: no X server of the caller's to fall back on.
env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" "$@"
