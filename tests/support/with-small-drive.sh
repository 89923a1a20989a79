#!/bin/sh
# Runs a command under Wine with TINTORA_SMALL_DRIVE naming, through Wine's drive Z:, a folder
# on a file system of 64 KiB of its own: a tmpfs, which only root can mount. Elsewhere the
# variable stays unset, and the tests that need it say so.
#   with-small-drive.sh <command> [<argument>]...
set -u
dir=$(mktemp -d)
mounted=
cleanup() {
    [ -z "$mounted" ] || umount "$dir"
    rmdir "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
if [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=64k tmpfs "$dir"; then
    mounted=1
    TINTORA_SMALL_DRIVE="Z:$dir"
    export TINTORA_SMALL_DRIVE
fi
"$@"
