#!/bin/sh
# Splits the X screen the test was given into RandR monitors, as a desktop spread over several
# monitors shows it to its programs, then runs the test program.
#   with-monitors.sh WIDTHxHEIGHT+X+Y... -- PROGRAM [ARGUMENTS...]
# The first monitor takes the screen's output; each is 96 dots per inch.
set -u
output=$(xrandr | awk '$2 == "connected" { print $1; exit }')
count=0
while [ "$#" -gt 0 ] && [ "$1" != "--" ]; do
    width=${1%%x*}
    rest=${1#*x}
    height=${rest%%[+-]*}
    offset=${rest#"$height"}
    xrandr --setmonitor "tintora-$count" \
        "$width/$((width * 254 / 960))x$height/$((height * 254 / 960))$offset" \
        "${output:-none}" >/dev/null || exit 1
    output=none
    count=$((count + 1))
    shift
done
shift
if [ "$(xrandr --listmonitors | sed -n 's/^Monitors: //p')" != "$count" ]; then
    echo "the X server did not take the $count monitors" >&2
    xrandr --listmonitors >&2
    exit 1
fi
"$@"
