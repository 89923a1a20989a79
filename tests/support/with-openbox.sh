#!/bin/sh
# Runs a test program under openbox on the X display it was given, once openbox manages the
# screen, and stops openbox afterwards.
set -u
openbox --sm-disable --config-file "$(dirname "$0")/openbox-rc.xml" &
wm=$!
trap 'kill "$wm" 2>/dev/null; wait "$wm" 2>/dev/null' EXIT
# Openbox names itself on the root window when it has taken over.
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    if ! kill -0 "$wm" 2>/dev/null || [ "$tries" -ge 1000 ]; then
        echo "openbox did not start" >&2
        exit 1
    fi
    tries=$((tries + 1))
    sleep 0.01
done
"$@"
