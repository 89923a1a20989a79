#!/bin/sh
# Counts the requests and round trips of each pointer move in an xtrace log of the program
# (pick_probe --xtrace FOLDER): a move starts with the motion event that reaches it, and a
# round trip is a run of replies after requests, so requests sent together before their
# replies share one. Prints one line per move, then the medians of the moves given
# (the last ones by default, the first moves settling in): trace_moves.sh FILE [MOVES]
set -eu
file=$1
moves=${2:-6}
awk -v moves="$moves" '
    function finish() {
        if (started) {
            ++count
            requestCounts[count] = requests
            tripCounts[count] = trips
            lines[count] = sprintf("move %d: %d requests, %d round trips: %s", count, requests,
                trips, summary)
        }
        started = 1; requests = 0; trips = 0; summary = ""; lastWasRequest = 0
    }
    # A motion event of the master pointer (device 2) or the core one begins a move; the
    # slave device repeats it.
    /^[0-9]+:>:.*Event (Generic.*Motion\(6\) deviceid=0x02|MotionNotify)/ { finish(); next }
    /^[0-9]+:<:/ {
        if (!started) next
        ++requests
        name = $0
        sub(/^[^ ]* *[0-9]+: /, "", name)
        sub(/^[A-Za-z0-9-]*Request\([0-9,]+\): /, "", name)
        sub(/ .*/, "", name)
        summary = summary (summary == "" ? "" : " ") name
        lastWasRequest = 1
        next
    }
    /^[0-9]+:>:[0-9a-f]+:[0-9]+: Reply to/ {
        if (!started) next
        if (lastWasRequest) { ++trips; summary = summary " |" }
        lastWasRequest = 0
        next
    }
    END {
        finish()
        --count # the last move is cut off by the end of the run
        first = count - moves + 1
        if (first < 1) first = 1
        for (i = first; i <= count; ++i) print lines[i]
    }
' "$file"
