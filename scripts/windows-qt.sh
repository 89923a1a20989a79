#!/usr/bin/env bash
# Makes sure the cache holds Qt for Windows (qtbase, cross-compiled with mingw-w64) for one
# architecture, and prints its prefix. scripts/windows.sh calls it; the packages it needs are
# scripts/setup.sh --windows.
#   scripts/windows-qt.sh i686|x86_64
# The cache, TINTORA_WINDOWS_CACHE (by default ${XDG_CACHE_HOME:-~/.cache}/tintora/windows),
# keeps one prefix per key: the Qt source version, the compiler and the configure flags.
# Without one for this key, it unpacks the seed qt-<version>-mingw-<arch>.tar.xz from
# TINTORA_WINDOWS_SEEDS (by default ../shared/windows beside the checkout) where there is one
# built this way, and otherwise builds qtbase from Debian's source package (TINTORA_QT_JOBS
# jobs, by default all processors).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

arch=${1:-}
case "$arch" in
i686) package_arch=i686 ;;
x86_64) package_arch=x86-64 ;;
*)
    echo "usage: scripts/windows-qt.sh i686|x86_64" >&2
    exit 2
    ;;
esac
toolchain=$root/cmake/toolchains/mingw-$arch.cmake
home=${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}
cache=${TINTORA_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$home/.cache}/tintora/windows}
seeds=${TINTORA_WINDOWS_SEEDS:-${root%/*}/shared/windows}
jobs=${TINTORA_QT_JOBS:-$(nproc)}

# The Windows Qt is built from the source of the host's own Qt, whose moc, rcc and uic it uses.
source_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
qt_version=${source_version%%+*}
# Qt's build needs only these: no examples, tests, OpenGL or modules the program does not use.
# -no-feature-tabletevent: Debian's tarball lacks the wintab headers that feature includes.
# -no-feature-directwrite3: without it, -no-feature-direct2d leaves qwindows.dll unlinkable.
flags=(-release -opensource -confirm-license -xplatform win32-g++ -qt-host-path /usr
    -nomake examples -nomake tests -no-pkg-config -no-opengl -no-feature-sql -no-feature-network
    -no-feature-printsupport -no-feature-xml -no-feature-concurrent -no-feature-direct2d
    -no-feature-directwrite3 -no-feature-tabletevent -qt-zlib -qt-pcre -qt-libpng -qt-libjpeg
    -qt-harfbuzz -qt-freetype -qt-doubleconversion -dbus-runtime)
key="qt6-base $source_version
$(dpkg-query -W -f='${Package} ${Version}\n' "g++-mingw-w64-$package_arch-posix" "binutils-mingw-w64-$package_arch")
configure ${flags[*]}"
prefix=$cache/qt-$qt_version-mingw-$arch-$(sha256sum <<< "$key" | cut -c1-12)
# Written last, so a prefix without it is the rest of an interrupted run.
stamp=$prefix/tintora-qt-key.txt

say() { echo "windows-qt ($arch): $*" >&2; }

# The features a prefix was configured with, as "on:<feature>" and "off:<feature>" words.
prefix_features() {
    local file
    for file in "$1/mkspecs/qconfig.pri" "$1"/mkspecs/modules/*.pri; do
        sed -n 's/^QT\.[a-z_]*\.enabled_features *+\?= *//p' "$file" | tr ' ' '\n' | sed '/./s/^/on:/'
        sed -n 's/^QT\.[a-z_]*\.disabled_features *+\?= *//p' "$file" | tr ' ' '\n' | sed '/./s/^/off:/'
    done
}

# Whether a prefix someone else built (a seed) is what these flags make: the same Qt and
# compiler generation, and every flag that leaves a trace in the recorded features does.
matches_flags() {
    local dir=$1 features expected flag
    grep -qx "QT_VERSION = $qt_version" "$dir/mkspecs/qconfig.pri" || return 1
    local gcc_major
    gcc_major=$(dpkg-query -W -f='${Version}' "g++-mingw-w64-$package_arch-posix" | cut -d. -f1)
    grep -qx "QT_GCC_MAJOR_VERSION = $gcc_major" "$dir/mkspecs/qconfig.pri" || return 1
    grep -qx "TargetSpec=win32-g++" "$dir/bin/target_qt.conf" || return 1
    features=$(prefix_features "$dir" | grep -v '^$' | sort -u)
    for flag in "${flags[@]}"; do
        case "$flag" in
        -no-feature-*) expected=(off:${flag#-no-feature-}) ;;
        -no-opengl) expected=(off:opengl) ;;
        -no-pkg-config) expected=(off:pkg-config) ;;
        -dbus-runtime) expected=(on:dbus off:dbus-linked) ;;
        -qt-zlib) expected=(off:system-zlib) ;;
        -qt-pcre) expected=(off:system-pcre2) ;;
        -qt-libpng) expected=(off:system-png) ;;
        -qt-libjpeg) expected=(off:system-jpeg) ;;
        -qt-host-path) continue ;;
        -qt-*) expected=(off:system-${flag#-qt-}) ;;
        -release) grep -qx 'CONFIG += release .*' "$dir/mkspecs/qconfig.pri" || return 1; continue ;;
        *) continue ;;
        esac
        for feature in "${expected[@]}"; do
            grep -qx "$feature" <<< "$features" || { say "the seed lacks $feature"; return 1; }
        done
    done
}

# A deb-src entry for the suite the host's Qt comes from: a copy of that suite's own entry,
# since apt refuses two entries of one mirror that differ in their options (Signed-By).
add_source_entry() {
    local origin suite entry file number text list
    list=/etc/apt/sources.list.d/tintora-deb-src
    [[ -e $list.sources || -e $list.list ]] && return 0
    origin=$(apt-cache policy qt6-base-dev |
        awk '/^ \*\*\* /{found=1; next} found && $2 ~ /^[a-z]+:/ {print $2, $3; exit}')
    entry=$(apt-get indextargets --format '$(SITE) $(RELEASE)/$(COMPONENT) $(SOURCESENTRY)' \
        'Created-By: Packages' | awk -v origin="$origin" 'index($0, origin " ") == 1 {print $3; exit}')
    [[ -n $entry ]] || { say "cannot tell which entry of apt's sources the host's Qt comes from"; exit 1; }
    file=${entry%:*} number=${entry##*:} suite=${origin#* }
    suite=${suite%/*}
    if [[ $file == *.sources ]]; then
        text=$(awk -v number="$number" 'BEGIN {RS=""} /(^|\n)Types:/ && ++n == number' "$file" |
            grep -v '^#' | sed -e 's/^Types:.*/Types: deb-src/' -e "s/^Suites:.*/Suites: $suite/")
        list=$list.sources
    else
        text=$(sed -n "${number}s/^deb /deb-src /p" "$file")
        list=$list.list
    fi
    local sudo=()
    [[ $(id -u) -ne 0 ]] && sudo=(sudo)
    say "adding a deb-src entry for ${origin% *} to $list"
    echo "$text" | "${sudo[@]}" tee "$list" > /dev/null
    "${sudo[@]}" apt-get update -qq
}

build_from_source() {
    local work=$cache/work source build start dsc
    source=$work/qtbase-$source_version
    build=$work/build-$arch
    dsc=$work/qt6-base_$source_version.dsc
    mkdir -p "$work"
    # The download stays for the other architecture; the unpacked source and the build tree
    # (about 1.3 GB) go when the prefix is installed.
    if [[ ! -f $dsc ]]; then
        add_source_entry
        say "fetching Debian's source of qt6-base $source_version"
        (cd "$work" && apt-get source --download-only -qq "qt6-base=$source_version" 2>&1 |
            grep -v '^W: Download is performed unsandboxed' >&2 || true)
        [[ -f $dsc ]] || { say "apt-get source fetched no $dsc"; exit 1; }
    fi
    rm -rf "$source" "$build" "$prefix"
    # dpkg-source applies Debian's patches as it unpacks.
    dpkg-source -x "$dsc" "$source" > "$work/unpack.log" 2>&1 || { cat "$work/unpack.log" >&2; exit 1; }
    mkdir -p "$build"
    start=$SECONDS
    say "configuring qtbase"
    (cd "$build" && "$source/configure" -prefix "$prefix" "${flags[@]}" -- \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake" \
        > configure.log 2>&1) || { tail -n 40 "$build/configure.log" >&2; exit 1; }
    say "configured in $((SECONDS - start)) s; building with $jobs jobs"
    cmake --build "$build" --parallel "$jobs" > "$build/build.log" 2>&1 ||
        { tail -n 40 "$build/build.log" >&2; exit 1; }
    cmake --install "$build" > "$build/install.log" 2>&1 || { tail -n 40 "$build/install.log" >&2; exit 1; }
    say "built and installed in $((SECONDS - start)) s"
    rm -rf "$build" "$source"
}

unpack_seed() {
    local seed=$1 unpacked
    unpacked=$(mktemp -d "$cache/seed.XXXXXX")
    tar -xJf "$seed" -C "$unpacked"
    if [[ -d $unpacked/qt-$qt_version-mingw-$arch ]] && matches_flags "$unpacked/qt-$qt_version-mingw-$arch"; then
        rm -rf "$prefix"
        mv "$unpacked/qt-$qt_version-mingw-$arch" "$prefix"
        rm -rf "$unpacked"
        return 0
    fi
    rm -rf "$unpacked"
    return 1
}

mkdir -p "$cache"
# One run at a time fills the cache: a second waits and then finds the prefix.
exec 9> "$cache/qt-$arch.lock"
flock 9
if [[ ! -e $stamp ]]; then
    seed=$seeds/qt-$qt_version-mingw-$arch.tar.xz
    if [[ -z ${TINTORA_QT_FROM_SOURCE:-} && -f $seed ]] && unpack_seed "$seed"; then
        say "unpacked the seed $seed"
    else
        [[ -f $seed && -z ${TINTORA_QT_FROM_SOURCE:-} ]] && say "the seed $seed was built otherwise"
        build_from_source
    fi
    echo "$key" > "$stamp"
fi
echo "$prefix"
