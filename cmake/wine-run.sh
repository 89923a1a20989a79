#!/usr/bin/env bash
# Runs a Windows program of a cross build under Wine: CMake's emulator for the tests and the
# build-time tools (the toolchain files name it).
#   wine-run.sh win32|win64 <prefix> [--dll-dir=<folder>]... <program> [<argument>]...
# The Wine prefix is the build's own, made on first use. The DLLs the program needs are found
# in the folders given (Qt's, the mingw runtime's) through WINEPATH. Qt Test's results: Wine
# loses a program's standard output in a pipe, so an "-o <file>,<format>" names the file by
# its Windows path, and the file is printed when the program ends.
# TINTORA_WINE_DPI: the program runs in a prefix of its own beside the given one, whose
# display has that many dots per inch (HKCU\Control Panel\Desktop\LogPixels), as Windows
# has at a scale above 100% (144: 150%).
set -euo pipefail

arch=$1 prefix=$2
shift 2
dpi=${TINTORA_WINE_DPI:-}
if [[ -n $dpi ]]; then
    [[ $dpi =~ ^[0-9]+$ ]] || { echo "wine-run: TINTORA_WINE_DPI is a number, not $dpi" >&2; exit 2; }
    prefix=$prefix-dpi$dpi
fi
case "$arch" in
win32) wine=wine ;;
win64) wine=$(command -v wine64 || echo /usr/lib/wine/wine64) ;;
*)
    echo "wine-run: the architecture is win32 or win64, not $arch" >&2
    exit 2
    ;;
esac

# Z: is the whole Unix file system in every prefix Wine makes.
windows_path() { local path=${1//\//\\}; echo "Z:$path"; }

path=
while [[ $# -gt 0 && $1 == --dll-dir=* ]]; do
    path+="${path:+;}$(windows_path "${1#--dll-dir=}")"
    shift
done
program=${1:?a program to run}
shift

export WINEPREFIX=$prefix WINEARCH=$arch WINEPATH="$path${WINEPATH:+;$WINEPATH}"
export WINEDEBUG=${WINEDEBUG:--all}
# Wine keeps the host's QT_ variables from Windows programs and passes WINEQT_ ones on
# without the WINE: what a test sets for Qt (QT_QPA_PLATFORM) is meant for the Windows Qt.
while IFS= read -r name; do
    export "WINE$name=${!name}"
done < <(compgen -e | grep '^QT_' || true)
# No prompts to install Mono or Gecko, and no menu entries or file types written into the
# user's desktop.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml,winemenubuilder.exe=d}

# A new prefix takes a while; the runs that come at once wait for the first to make it.
mkdir -p "$(dirname "$prefix")"
(
    flock 9
    if [[ ! -e $prefix/.tintora-ready ]]; then
        rm -rf "$prefix"
        {
            "$wine" wineboot.exe --init
            # A program that crashes ends with a back trace on the console: Wine's crash dialog
            # would wait for a click that never comes.
            "$wine" reg.exe add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
            # The Windows that Qt 6 is made for; a new prefix claims to be Windows 7.
            "$wine" winecfg.exe /v win10
            if [[ -n $dpi ]]; then
                "$wine" reg.exe add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f
            fi
        } > "$prefix.log" 2>&1 || { cat "$prefix.log" >&2; exit 1; }
        wineserver --wait
        touch "$prefix/.tintora-ready"
    fi
) 9> "$prefix.lock"

arguments=() results=()
while [[ $# -gt 0 ]]; do
    if [[ $1 == -o && $# -ge 2 && $2 == /*,* ]]; then
        results+=("${2%,*}")
        rm -f "${2%,*}"
        arguments+=(-o "$(windows_path "${2%,*}"),${2##*,}")
        shift 2
    else
        arguments+=("$1")
        shift
    fi
done

status=0
"$wine" "$program" "${arguments[@]}" || status=$?
for result in "${results[@]}"; do
    [[ -e $result ]] && cat "$result"
done
exit $status
