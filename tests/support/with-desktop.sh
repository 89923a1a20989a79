#!/bin/sh
# Runs a test program in a real desktop session of its own, made of Debian's packages: the
# compositor headless, xdg-desktop-portal with the desktop's own backend, on a private
# session bus of its own (no service of the machine's can be started on it). The program is
# told the desktop in TINTORA_DESKTOP and gets the compositor's display; everything started
# here is stopped afterwards.
#   with-desktop.sh gnome|kde|sway PROGRAM [ARGUMENTS...]
# gnome: GNOME Shell with a virtual monitor, on a private system bus as well, and PipeWire;
#        input through mutter's RemoteDesktop interface (the program drives it).
# kde:   KWin with a virtual output; input through its fake-input protocol, which KWin gives
#        every client here (KWIN_WAYLAND_NO_PERMISSION_CHECKS).
# sway:  sway on wlroots' headless backend with PipeWire, xdg-desktop-portal-wlr picking with
#        slurp and grim; input through a virtual pointer and keyboard, which the program's
#        client of wlroots' protocols makes. Sway refuses to run as root, so as root it runs
#        as nobody, in a runtime folder of that user's; the rest runs as the caller. Its
#        cursor is transparent: grim's capture would take it for the pixel.
# Every wait is bounded: a desktop that stalls (seen in CI: a run that never ended) prints
# what its processes were doing and is started once more from nothing, in a session of its
# own; a test that fails is never run again.
set -u
support=$(cd "$(dirname "$0")" && pwd)
Stalled=75
if [ -z "${TINTORA_DESKTOP_BUS:-}" ]; then
    for attempt in 1 2; do
        env TINTORA_DESKTOP_BUS=1 dbus-run-session \
            --config-file="$support/session-bus.conf" -- sh "$0" "$@"
        status=$?
        [ "$status" -eq "$Stalled" ] || exit "$status"
        echo "$1: the desktop stalled (attempt $attempt of 2)" >&2
    done
    exit 1
fi
desktop=$1
shift
session=$(mktemp -d)
chmod 755 "$session"
export XDG_RUNTIME_DIR="$session/runtime" HOME="$session/home" XDG_CONFIG_HOME="$session/config"
export XDG_CACHE_HOME="$session/cache" XDG_DATA_HOME="$session/data"
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
# Its own display only: no X server or compositor of the caller's to fall back on.
unset DISPLAY WAYLAND_DISPLAY
socket="tintora-$desktop-$$"
log="$session/desktop.log"
started=""

# Whether a process runs still (a child that ended is a zombie until it is waited for).
alive() {
    state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null) || return 1
    [ "${state%% *}" != Z ]
}

# Asked to end, then killed: a stalled compositor may not answer the request.
stop() {
    for pid in $started; do
        kill "$pid" 2>/dev/null
    done
    tries=0
    for pid in $started; do
        while alive "$pid" && [ "$tries" -lt 100 ]; do
            tries=$((tries + 1))
            sleep 0.05
        done
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    rm -rf "$session"
}
trap stop EXIT

fail() {
    echo "$desktop: $1" >&2
    tail -n 40 "$log" >&2
    exit 1
}

# What every process of the session was doing, then a fresh start (see the top).
stalled() {
    echo "$desktop: $1" >&2
    tail -n 40 "$log" >&2
    for pid in $started; do
        alive "$pid" || continue
        echo "$desktop: $(cat "/proc/$pid/comm") ($pid), waiting in $(cat "/proc/$pid/wchan"):" >&2
        if command -v gdb >/dev/null; then
            gdb -p "$pid" -batch -ex "thread apply all bt 8" 2>/dev/null | grep '^#' >&2
        fi
    done
    exit "$Stalled"
}

# The desktop has a minute to come up, the program two to run.
deadline=$(($(date +%s) + 60))
late() {
    [ "$(date +%s)" -ge "$deadline" ]
}

# Runs a command in the background, its output into the log.
start() {
    "$@" >>"$log" 2>&1 &
    started="$! $started"
}

waitForSocket() {
    until [ -S "$XDG_RUNTIME_DIR/$socket" ]; do
        late && stalled "no display $socket"
        sleep 0.05
    done
}

waitForName() {
    left=$((deadline - $(date +%s)))
    gdbus wait --session --timeout $((left > 1 ? left : 1)) "$1" ||
        stalled "$1 never came on the session bus"
}

# The portal's front end, once the backend owns its name: it takes the backend named for the
# desktop in XDG_CURRENT_DESKTOP.
startPortal() {
    waitForName "$1"
    start env WAYLAND_DISPLAY="$socket" /usr/libexec/xdg-desktop-portal
    waitForName org.freedesktop.portal.Desktop
}

case "$desktop" in
gnome)
    export XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland GSETTINGS_BACKEND=memory
    # GNOME Shell wants a system bus; the machine's may not run, and is not ours.
    sed 's|<type>session</type>|<type>system</type>|' "$support/session-bus.conf" \
        >"$session/system-bus.conf"
    dbus-daemon --config-file="$session/system-bus.conf" --nofork --print-address=3 \
        3>"$session/system-bus" >>"$log" 2>&1 &
    started="$! $started"
    until [ -s "$session/system-bus" ]; do
        late && stalled "no system bus"
        sleep 0.05
    done
    DBUS_SYSTEM_BUS_ADDRESS=$(head -n 1 "$session/system-bus")
    export DBUS_SYSTEM_BUS_ADDRESS
    # Mutter casts the screen through PipeWire, which it needs for input at a place of it.
    start pipewire
    start gnome-shell --headless --wayland --no-x11 --virtual-monitor 1280x800 \
        --wayland-display "$socket"
    waitForSocket
    waitForName org.gnome.Mutter.RemoteDesktop
    waitForName org.gnome.Shell.Screenshot
    # The shell ends its start in the overview, where windows are pictures that take no
    # input: once it shows, it is closed.
    overview() {
        gdbus call --session --timeout 5 --dest org.gnome.Shell --object-path /org/gnome/Shell \
            --method org.freedesktop.DBus.Properties."$@" 2>/dev/null
    }
    until overview Get org.gnome.Shell OverviewActive | grep -q true; do
        late && stalled "the shell never showed its overview"
        sleep 0.05
    done
    until overview Get org.gnome.Shell OverviewActive | grep -q false; do
        late && stalled "the overview stays"
        overview Set org.gnome.Shell OverviewActive '<false>' >/dev/null
        sleep 0.05
    done
    start env WAYLAND_DISPLAY="$socket" /usr/libexec/xdg-desktop-portal-gnome
    startPortal org.freedesktop.impl.portal.desktop.gnome
    ;;
kde)
    export XDG_CURRENT_DESKTOP=KDE XDG_SESSION_TYPE=wayland
    # The packaged binary carries a file capability that a container may refuse to grant
    # ("Operation not permitted"); a copy has none and needs none.
    cp /usr/bin/kwin_wayland "$session/kwin_wayland"
    start env KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 "$session/kwin_wayland" --virtual \
        --no-lockscreen --no-global-shortcuts --socket "$socket" --width 1280 --height 800
    waitForSocket
    for backend in /usr/lib/*/libexec/xdg-desktop-portal-kde; do :; done
    start env WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland "$backend"
    startPortal org.freedesktop.impl.portal.desktop.kde
    ;;
sway)
    export XDG_CURRENT_DESKTOP=sway XDG_SESSION_TYPE=wayland
    as=""
    if [ "$(id -u)" -eq 0 ]; then
        as="setpriv --reuid=nobody --regid=nogroup --clear-groups --"
        chown nobody:nogroup "$XDG_RUNTIME_DIR"
    fi
    # A cursor theme of one transparent pixel for every name.
    sh "$support/transparent-cursors.sh" "$session/icons/transparent"
    export XCURSOR_PATH="$session/icons" XCURSOR_THEME=transparent XCURSOR_SIZE=24
    # The pointer moving over a window neither focuses nor raises it, as on the other desktops.
    printf '%s\n' "output HEADLESS-1 resolution 1280x800 position 0 0" \
        "seat seat0 xcursor_theme transparent 24" "focus_follows_mouse no" \
        >"$session/sway.config"
    # Folders of its own: nobody may not write the caller's.
    mkdir -m 777 "$session/sway-home"
    start $as env HOME="$session/sway-home" XDG_CONFIG_HOME="$session/sway-home" \
        XDG_CACHE_HOME="$session/sway-home" XDG_DATA_HOME="$session/sway-home" \
        WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        WLR_HEADLESS_OUTPUTS=1 sway --config "$session/sway.config"
    # Sway names its display itself, the first in a runtime folder of its own.
    until socket=$(cd "$XDG_RUNTIME_DIR" && ls wayland-* 2>/dev/null | grep -v '\.lock$' | head -n 1) \
        && [ -n "$socket" ] && [ -S "$XDG_RUNTIME_DIR/$socket" ]; do
        late && stalled "sway did not start"
        sleep 0.05
    done
    start pipewire
    until [ -S "$XDG_RUNTIME_DIR/pipewire-0" ]; do
        late && stalled "pipewire did not start"
        sleep 0.05
    done
    start env WAYLAND_DISPLAY="$socket" /usr/libexec/xdg-desktop-portal-wlr
    startPortal org.freedesktop.impl.portal.desktop.wlr
    ;;
*)
    fail "no such desktop"
    ;;
esac

TINTORA_DESKTOP="$desktop" WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland "$@" &
program=$!
started="$program $started"
deadline=$(($(date +%s) + 120))
while alive "$program"; do
    late && stalled "the program did not end in two minutes"
    sleep 0.05
done
wait "$program"
