#!/usr/bin/env bash
# Sets up what is missing, builds Tintora (Release, the preset "run") into build/ and starts it.
set -euo pipefail
cd "$(dirname "$0")"

scripts/setup.sh
cmake --preset run
cmake --build --preset run
# The colour base lives beside the executable; start with an empty one, never replacing one.
[[ -e build/base.txt ]] || : > build/base.txt
# Without a graphical session Qt's own message speaks of reinstalling; say what is missing.
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
    echo "Tintora is built (build/tintora) but needs a graphical session to start:" \
         "neither DISPLAY (X11) nor WAYLAND_DISPLAY (Wayland) is set." \
         "Run ./run.sh or build/tintora from a desktop session." >&2
    exit 1
fi
exec build/tintora
