#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Window tests need an X server: when DISPLAY is
# not set, one is started with Xvfb for the duration of the run.
#   BUILD_DIR  the build folder (default build)
#   SANITIZE   address (AddressSanitizer and UBSan) or thread: an instrumented build
#   TARGETS    build only these targets (space-separated) instead of everything
# Extra arguments go to ctest (for example -R ZelRuntime, or -L e2e).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
build=${BUILD_DIR:-build}
configure=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
[ -n "${SANITIZE:-}" ] && configure+=(-DZEL_SANITIZE="$SANITIZE")
if [ "${SANITIZE:-}" = address ]; then
    # The leak checker of Debian's GCC 12 guesses the extent of a thread's dynamic TLS blocks (Mesa's, LLVM's) from
    # the bytes in front of them when it tracks them itself, and now and then scans a range that isn't mapped and
    # dies at exit. Without that tracking it still finds those blocks through the threads' TLS and glibc's pointers.
    export ASAN_OPTIONS="intercept_tls_get_addr=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
fi
cmake -S . -B "$build" -G Ninja "${configure[@]}"
if [ -n "${TARGETS:-}" ]; then
    # shellcheck disable=SC2086
    cmake --build "$build" --target ${TARGETS}
else
    cmake --build "$build"
fi
xvfb=""
if [ -z "${DISPLAY:-}" ]; then
    # Xvfb picks a free display number and writes it to the given descriptor once it accepts connections.
    numberFile=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$numberFile" >/dev/null 2>&1 &
    xvfb=$!
    trap 'kill $xvfb 2>/dev/null || true; rm -f "$numberFile"' EXIT
    for _ in $(seq 100); do [ -s "$numberFile" ] && break; sleep 0.1; done
    if [ ! -s "$numberFile" ]; then
        echo "Error: Xvfb didn't start; the window tests need an X server." >&2
        exit 1
    fi
    export DISPLAY=:$(head -n1 "$numberFile")
fi
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
