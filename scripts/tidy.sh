#!/usr/bin/env bash
# Runs clang-tidy (the checks of .clang-tidy) on the program's own sources as the build folder
# compiles them, and fails on any finding.
#   scripts/tidy.sh [build folder, default build] [jobs, default nproc]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
jobs=${2:-$(nproc)}
tidy=$(command -v clang-tidy-14 || command -v clang-tidy)

# The sources of this platform's build: a platform's own files are in the database only
# where they are compiled.
mapfile -t sources < <(python3 - "$build/compile_commands.json" "$(pwd -P)" <<'PY'
import json, os, sys
top = sys.argv[2]
for entry in json.load(open(sys.argv[1])):
    path = os.path.relpath(os.path.join(entry["directory"], entry["file"]), top)
    if path.split(os.sep)[0] in ("codes", "controls", "base", "editor", "desktop"):
        print(path)
PY
)
[[ ${#sources[@]} -gt 0 ]] || { echo "tidy: no sources in $build/compile_commands.json" >&2; exit 1; }
# clang-tidy counts the findings it left out of other people's headers on standard error.
printf '%s\0' "${sources[@]}" | xargs -0 -P "$jobs" -n 1 "$tidy" -p "$build" --quiet \
    2> >(grep -v ' warnings\? generated\.$' >&2)
