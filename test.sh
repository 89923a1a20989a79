#!/usr/bin/env bash
# Sets up what is missing, builds everything with warnings as errors and runs the whole suite.
# In CI (CI=true) the suite runs a second time under AddressSanitizer and UBSan, clang-tidy
# checks the program's sources, and the Windows build runs its suites under Wine
# (scripts/windows.sh). Each alone: TINTORA_SANITIZE=1, TINTORA_TIDY=1, TINTORA_WINDOWS=1.
# The build settings are the presets' (CMakePresets.json); build/ is shared with ./run.sh,
# whose preset leaves the tests out, so each run here configures them in again.
set -euo pipefail
cd "$(dirname "$0")"

scripts/setup.sh --test
jobs=$(nproc)

# The code follows .clang-format. A checkout names its sources; an unpacked source archive
# has no git, so there they are looked for.
if [[ "$(git rev-parse --show-toplevel 2>/dev/null)" == "$(pwd -P)" ]]; then
    git ls-files -z '*.cpp' '*.h'
else
    find . \( -path './.*' -o -path './build*' \) -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print0
fi | xargs -0 -r clang-format --dry-run --Werror

cmake --preset dev
cmake --build --preset dev -j "$jobs"
ctest --preset dev -j "$jobs"

# In CI clang-tidy looks at the program's sources beside the sanitizer build, which leaves
# the processor idle while it links and runs tests.
tidy=
if [[ "${CI:-}" == "true" || "${TINTORA_TIDY:-}" == "1" ]]; then
    scripts/tidy.sh build "$jobs" > build/tidy.log 2>&1 &
    tidy=$!
fi

if [[ "${CI:-}" == "true" || "${TINTORA_SANITIZE:-}" == "1" ]]; then
    cmake --preset asan
    cmake --build --preset asan -j "$jobs"
    # Leaks are checked too (the preset's LSAN_OPTIONS): the suppressions name the system
    # libraries that keep memory for the life of the process.
    ctest --preset asan -j "$jobs"
fi

if [[ -n "$tidy" ]]; then
    if ! wait "$tidy"; then
        cat build/tidy.log >&2
        echo "clang-tidy found the problems above (.clang-tidy)" >&2
        exit 1
    fi
    echo "clang-tidy: no findings"
fi

if [[ "${CI:-}" == "true" || "${TINTORA_WINDOWS:-}" == "1" ]]; then
    scripts/windows.sh
fi
