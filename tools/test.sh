#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Window tests need an X server: when DISPLAY is
# not set, one is started with Xvfb for the duration of the run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build"
xvfb=""
if [ -z "${DISPLAY:-}" ]; then
    display=:97
    Xvfb $display -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    trap 'kill $xvfb 2>/dev/null || true' EXIT
    for _ in $(seq 50); do [ -e /tmp/.X11-unix/X${display#:} ] && break; sleep 0.1; done
    export DISPLAY=$display
fi
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
