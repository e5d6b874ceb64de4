#!/usr/bin/env bash
# Builds the fuzz targets with clang under AddressSanitizer and UBSan and runs each for a while from its seed corpus.
# Fails when a target finds a crash, a sanitizer report or a leak; the input that did it is left in the build folder.
#   BUILD_DIR     the build folder (default build-fuzz)
#   FUZZ_SECONDS  how long each target runs (default 30)
set -euo pipefail
cd "$(dirname "$0")/../.."
bash tools/deps.sh
build=${BUILD_DIR:-build-fuzz}
seconds=${FUZZ_SECONDS:-30}
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEL_SANITIZE=address \
    -DZEL_FUZZ=ON -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
cmake --build "$build" --target ZelValueJsonFuzzer ZelControlRequestFuzzer
failed=()
for pair in ZelValueJsonFuzzer:values ZelControlRequestFuzzer:control; do
    target=${pair%%:*}
    seeds=$PWD/tests/fuzz/corpus/${pair##*:}
    # New inputs go to a folder of the build, never into the seed corpus.
    mkdir -p "$build/tests/fuzz/corpus-$target"
    log=$build/tests/fuzz/$target.log
    echo "Fuzzing $target for ${seconds}s"
    # The composition's error lines would drown the fuzzer's report: standard error of the target is closed.
    if (cd "$build/tests/fuzz" && "./$target" -max_total_time="$seconds" -close_fd_mask=2 -print_final_stats=1 \
        "corpus-$target" "$seeds") >"$log" 2>&1; then
        grep '^stat::' "$log" || true
    else
        grep -v '# Uses: ' "$log" || true
        failed+=("$target")
    fi
done
if [ ${#failed[@]} -ne 0 ]; then
    echo "Error: fuzzing found a fault in ${failed[*]}; the input is beside the target in $build/tests/fuzz." >&2
    exit 1
fi
echo "Fuzzing found nothing."
