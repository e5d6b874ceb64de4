#!/usr/bin/env bash
# Installs what is missing, builds the bundle and runs the program. Extra arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
# The program alone: the tests and benchmarks aren't needed to run it.
cmake --build "$build" --target ZelComposition
if [ -z "${DISPLAY:-}" ]; then
    echo "No X display (DISPLAY is not set). Run it under a virtual one instead:" >&2
    echo "    xvfb-run -a -s '-screen 0 1280x1024x24' bash tools/run.sh" >&2
    exit 1
fi
exec "$build/ZelComposition.app/Contents/MacOS/ZelComposition" "$@"
