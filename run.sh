#!/usr/bin/env bash
# Sets up what is missing, builds Tintora (Release) into build/ and starts it.
set -euo pipefail
cd "$(dirname "$0")"

scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTINTORA_BENCH=OFF
cmake --build build --target tintora
# The colour base lives beside the executable; start with an empty one, never replacing one.
[[ -e build/base.txt ]] || : > build/base.txt
exec build/tintora
