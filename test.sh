#!/usr/bin/env bash
# Sets up what is missing, builds everything with warnings as errors and runs the whole suite.
# In CI (CI=true) the suite runs a second time under AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")"

scripts/setup.sh --test
jobs=$(nproc)

# The code follows .clang-format.
git ls-files '*.cpp' '*.h' | xargs -r clang-format --dry-run --Werror

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTINTORA_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

if [[ "${CI:-}" == "true" || "${TINTORA_SANITIZE:-}" == "1" ]]; then
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTINTORA_WERROR=ON \
          -DTINTORA_SANITIZE=ON -DTINTORA_BENCH=OFF
    cmake --build build-asan -j "$jobs"
    # Leaks are checked too; the suppressions name the system libraries that keep memory
    # for the life of the process.
    ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp" \
        UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --test-dir build-asan --output-on-failure -j "$jobs"
fi
