#!/usr/bin/env bash
# Installs the Debian packages that building (and, with --test, testing) needs, only those
# that are missing, so a second run costs nothing.
set -euo pipefail

# qt6-translations-l10n: Qt's own texts (colour dialog, edit menus) in the user's language.
# qt6-wayland: Qt's wayland platform, on which the program runs in a Wayland session.
packages=(g++ cmake ninja-build qt6-base-dev libgl-dev libxcb1-dev fonts-dejavu-core qt6-translations-l10n
    qt6-wayland)
if [[ "${1:-}" == "--test" ]]; then
    packages+=(clang-format clang-tidy python3 libbenchmark-dev libx11-dev xvfb xauth x11-xkb-utils xdotool xclip x11-utils)
    # The format check lists the tracked sources; the desktop tests need a window manager.
    packages+=(git openbox wmctrl)
    # The install tests validate the installed files and draw the scalable icon.
    packages+=(desktop-file-utils appstream qt6-svg-dev)
    # The installed menu entry started by the desktop's launchers: gtk-launch and gio.
    packages+=(libgtk-3-bin libglib2.0-bin)
    # The accessibility tree read through Qt's AT-SPI bridge: the accessibility bus and registry.
    packages+=(at-spi2-core)
    # The dark desktop palette the X11 tests draw the window in.
    packages+=(qt6ct)
    # Picking through a fake desktop portal on a private session bus, and the program on a
    # headless Wayland compositor.
    packages+=(dbus-daemon weston)
    # Picking through the real portals of GNOME, KDE Plasma and sway, each on its compositor
    # running headless; KWin's input through a client of its fake-input protocol.
    packages+=(gnome-shell kwin-wayland pipewire xdg-desktop-portal xdg-desktop-portal-gnome
        xdg-desktop-portal-kde qtwayland5 libwayland-dev plasma-wayland-protocols)
    # And of sway, whose portal backend picks with slurp and grim.
    packages+=(sway xdg-desktop-portal-wlr grim slurp)
    # bench/pick_probe times pickers from outside with XTest and XDamage; xtrace shows their
    # requests to the X server.
    packages+=(libxtst-dev libxdamage-dev xtrace)
fi
# scripts/windows.sh: the mingw-w64 cross compilers with the posix thread model, which Qt
# needs, their windres and strip, Wine for both architectures to run the programs and the
# tests, an X server for Wine and xsetroot to paint its desktop, wixl and msitools for the
# installer, and dpkg-source for Qt's source. Wine's fonts and the X extensions its display
# driver uses are only recommended, so they are named here, for both Wines.
if [[ "${1:-}" == "--windows" ]]; then
    packages+=(g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-i686
        binutils-mingw-w64-x86-64 wine wine64 wine32:i386 fonts-wine msitools wixl xvfb
        x11-xserver-utils xz-utils dpkg-dev)
    for library in libxrender1 libxrandr2 libxi6 libxcursor1 libxfixes3 libxinerama1 libxcomposite1; do
        packages+=("$library" "$library:i386")
    done
fi
# scripts/screenshots.sh: an X server with a window manager, and ImageMagick to take pictures.
if [[ "${1:-}" == "--screenshots" ]]; then
    packages+=(xvfb xauth xdotool x11-utils openbox imagemagick)
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

# dpkg needs the system folders, which a bare PATH lacks.
export PATH="$PATH:/usr/local/sbin:/usr/sbin:/sbin"
sudo=()
[[ $(id -u) -ne 0 ]] && sudo=(sudo)
# 32-bit Wine is a package of the i386 architecture, which a fresh system does not have.
if [[ " ${missing[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo[@]}" dpkg --add-architecture i386
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
