#!/usr/bin/env bash
# Checks the README's two commands as a newcomer meets them: in a copy of the sources as a
# source archive unpacks (no git), with an empty environment (no LANG, DISPLAY or HOME),
# in both orders. CI runs it after the suite; it makes a build of its own.
#   scripts/check-commands.sh                   on this machine, its packages as they are
#   scripts/check-commands.sh --fresh-root DIR  in a minimal Debian 12 that debootstrap makes
#                                               in DIR (as root; downloads everything)
set -euo pipefail
cd "$(dirname "$0")/.."

work=$(mktemp -d)
root=
inside=()
cleanup() {
    if [[ -n "$root" ]]; then
        # Lazily: the X server a test started may still be ending.
        for mounted in dev/pts dev proc; do umount -l "$root/$mounted" 2> /dev/null || true; done
    fi
    rm -rf "$work"
}
trap cleanup EXIT

if [[ "${1:-}" == "--fresh-root" ]]; then
    root=$(realpath -m "${2:?a folder for the fresh root}")
    [[ -e "$root/etc/debian_version" ]] ||
        debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian > "$work/debootstrap.log"
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    mount -t proc proc "$root/proc"
    mount --bind /dev "$root/dev"
    mount --bind /dev/pts "$root/dev/pts"
    inside=(chroot "$root")
    copy=/tintora
    rm -rf "$root$copy"
else
    copy="$work/tintora"
fi
mkdir "$root$copy"
tar -c --exclude=./.git --exclude='./build*' --exclude=./.cache . | tar -x -C "$root$copy"
passed=0

fail() {
    echo "check-commands: $1" >&2
    tail -n 40 "$log" >&2
    echo "check-commands: $passed passed, 1 failed"
    exit 1
}

# Runs a command in the copy with an empty environment; its output goes to a log of its own.
run() {
    log="$work/$1.log"
    shift
    set +e
    "${inside[@]}" env -i PATH=/usr/bin:/bin bash -c 'cd "$0" && exec "$@"' "$copy" "$@" > "$log" 2>&1
    status=$?
    set -e
}

# Program first, without a display: it is built, and the message says what is missing.
run run-first ./run.sh
[[ $status -ne 0 ]] || fail "run.sh started without a display"
grep -q "needs a graphical session" "$log" || fail "run.sh did not name the display"
[[ -x "$root$copy/build/tintora" && -f "$root$copy/build/base.txt" ]] || fail "run.sh built no program"
passed=$((passed + 1))

# Then the test command: the whole suite, built and run, as many tests as a fresh folder
# configures.
run test-second ./test.sh
[[ $status -eq 0 ]] || fail "test.sh after run.sh failed"
tests_log=$log
run reference cmake --preset dev -B build-reference
[[ $status -eq 0 ]] || fail "the suite does not configure"
run reference-list ctest --test-dir build-reference -N
expected=$(sed -n 's/^Total Tests: //p' "$log")
log=$tests_log
grep -q "tests passed, 0 tests failed out of $expected\$" "$log" ||
    fail "test.sh after run.sh did not run all $expected tests"
passed=$((passed + 1))

# The program again after the tests.
run run-third ./run.sh
[[ $status -ne 0 && -x "$root$copy/build/tintora" ]] || fail "run.sh after test.sh"
passed=$((passed + 1))

# A test changed after all that is built anew and run: this one now ends before its first
# check, so the suite must fail on it.
cat >> "$root$copy/tests/tst_codes.cpp" << 'EOF'
#include <cstdlib>
namespace {
const struct EndAtStart {
    EndAtStart() { std::_Exit(7); }
} endAtStart;
}
EOF
run format clang-format -i tests/tst_codes.cpp
run test-changed ./test.sh
[[ $status -ne 0 ]] && grep -q "tst_codes (Failed)" "$log" || fail "test.sh ran an old test binary"
passed=$((passed + 1))

echo "check-commands: $passed passed, 0 failed"
