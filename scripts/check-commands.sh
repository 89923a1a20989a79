#!/usr/bin/env bash
# Checks the README's two commands as a newcomer meets them: in a copy of the sources as a
# source archive unpacks (no git), with an empty environment (no LANG, DISPLAY or HOME),
# in both orders. CI runs it after the suite; it makes a build of its own.
set -euo pipefail
cd "$(dirname "$0")/.."

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy="$work/tintora"
mkdir "$copy"
tar -c --exclude=./.git --exclude='./build*' --exclude=./.cache . | tar -x -C "$copy"
clean=(env -i PATH=/usr/bin:/bin)
passed=0

fail() {
    echo "check-commands: $1" >&2
    [[ -f "$2" ]] && tail -n 40 "$2" >&2
    echo "check-commands: $passed passed, 1 failed"
    exit 1
}

# Runs one command in the copy; the output goes to a log of its own.
run() {
    local log="$work/$1.log"
    shift
    set +e
    (cd "$copy" && "${clean[@]}" "$@") > "$log" 2>&1
    status=$?
    set -e
    last_log=$log
}

# Program first, without a display: it is built, and the message says what is missing.
run run-first ./run.sh
[[ $status -ne 0 ]] || fail "run.sh started without a display" "$last_log"
grep -q "needs a graphical session" "$last_log" || fail "run.sh did not name the display" "$last_log"
[[ -x "$copy/build/tintora" && -f "$copy/build/base.txt" ]] || fail "run.sh built no program" "$last_log"
passed=$((passed + 1))

# Then the test command: the whole suite, built and run, as many tests as a fresh folder
# configures.
run test-second ./test.sh
[[ $status -eq 0 ]] || fail "test.sh after run.sh failed" "$last_log"
(cd "$copy" && cmake --preset dev -B "$work/reference") > /dev/null
expected=$(ctest --test-dir "$work/reference" -N | sed -n 's/^Total Tests: //p')
grep -q "tests passed, 0 tests failed out of $expected\$" "$last_log" ||
    fail "test.sh after run.sh did not run all $expected tests" "$last_log"
passed=$((passed + 1))

# The program again after the tests.
run run-third ./run.sh
[[ $status -ne 0 && -x "$copy/build/tintora" ]] || fail "run.sh after test.sh" "$last_log"
passed=$((passed + 1))

# A test changed after all that is built anew and run: this one now ends before its first
# check, so the suite must fail on it.
source="$copy/tests/tst_codes.cpp"
cp "$source" "$work/tst_codes.cpp"
cat >> "$source" <<'EOF'
#include <cstdlib>
namespace {
const struct EndAtStart {
    EndAtStart() { std::_Exit(7); }
} endAtStart;
}
EOF
clang-format -i "$source"
run test-changed ./test.sh
[[ $status -ne 0 ]] && grep -q "tst_codes (Failed)" "$last_log" ||
    fail "test.sh ran an old test binary" "$last_log"
passed=$((passed + 1))

echo "check-commands: $passed passed, 0 failed"
