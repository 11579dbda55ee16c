#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each from its seed corpus:
#   scripts/fuzz.sh                       every target for 12 seconds (CI's short run)
#   scripts/fuzz.sh 600 fuzz_slide ...    the targets named, for 600 seconds each
# Exits non-zero on any finding (crash, leak, timeout, sanitizer report or a
# broken promise of the library); the input is kept in build-fuzz/runs/TARGET/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-12}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(fuzz_slide fuzz_slidetext fuzz_slidelib fuzz_imagelib fuzz_imagelibedit)
fi

. scripts/packages.sh
install_missing_packages clang libclang-rt-14-dev

build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLVIMAGES_BUILD_FUZZERS=ON -DLVIMAGES_SANITIZE=ON -DBUILD_TESTING=OFF -DLVIMAGES_BUILD_EXAMPLES=OFF
cmake --build "$build" --target fuzzers -j"$(nproc)"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0

failed=()
for target in "${targets[@]}"; do
    runs=$build/runs/$target
    mkdir -p "$runs/corpus"
    echo "Fuzzing $target for $seconds s (log: $runs/log)"
    # New inputs go to the working corpus in the build tree; the seeds stay
    # as they are. No input of a few kilobytes may make the library ask for a
    # block of 300 MB: the largest it asks for by design is a decoded bitmap
    # of 2^26 pixels (256 MB).
    if "$build/fuzz/$target" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=300 -timeout=10 \
        -print_final_stats=1 -artifact_prefix="$runs/" "$runs/corpus" "fuzz/corpus/$target" \
        >"$runs/log" 2>&1; then
        grep -E "^stat::number_of_executed_units" "$runs/log" || true
    else
        echo "$target found something:"
        grep -E "^(==[0-9]+==|SUMMARY|lvfuzz:|artifact_prefix)" "$runs/log" | head -20 || true
        failed+=("$target")
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "Findings in: ${failed[*]}" >&2
    exit 1
fi
echo "No findings."
