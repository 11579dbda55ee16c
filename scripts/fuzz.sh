#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs them:
#   scripts/fuzz.sh                       the test command's step: every target once
#                                         over each of its seeds and past findings,
#                                         without mutating anything, so that a commit
#                                         always gets the same verdict
#   scripts/fuzz.sh SECONDS [TARGET...]   random fuzzing, SECONDS per target (all by
#                                         default), growing a working corpus kept
#                                         between runs
# Exits non-zero on any finding (crash, leak, timeout, out-of-memory, sanitizer
# report or a broken promise of the library); a fuzzing run keeps the input in
# build-fuzz/runs/TARGET/. A finding, once fixed, is filed under
# fuzz/findings/TARGET/ (see fuzz/README.md).
set -euo pipefail
cd "$(dirname "$0")/.."

all_targets=(fuzz_slide fuzz_slidetext fuzz_slidelib fuzz_imagelib fuzz_imagelibedit fuzz_slidelibedit
    fuzz_dxf fuzz_dxfbinary fuzz_svg)
seconds=
targets=("${all_targets[@]}")
if [ $# -gt 0 ]; then
    case "$1" in
        ''|*[!0-9]*) echo "usage: scripts/fuzz.sh [SECONDS [TARGET...]]" >&2; exit 2 ;;
    esac
    seconds=$1
    shift
    [ $# -gt 0 ] && targets=("$@")
fi
. scripts/setup.sh
install_missing_packages clang libclang-rt-14-dev ninja-build mold

build=build-fuzz
# Runs of this script side by side (one target each, on the cores there
# are) configure and build one at a time: two builds of one tree at once
# lose each other's record of which headers an object was made from, and a
# later build then keeps an object made from old headers.
mkdir -p "$build"
exec 9>"$build/.build-lock"
flock 9
CC=clang CXX=clang++ configure_tree "$build" \
    -DLVIMAGES_BUILD_FUZZERS=ON -DLVIMAGES_SANITIZE=ON -DBUILD_TESTING=OFF -DLVIMAGES_BUILD_EXAMPLES=OFF
cmake --build "$build" --target fuzzers -j"$(nproc)"
flock -u 9

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0

failed=()
for target in "${targets[@]}"; do
    runs=$build/runs/$target
    # The two targets of each library kind share one seed folder.
    seeds=fuzz/corpus/$target
    [ "$target" = fuzz_imagelibedit ] && seeds=fuzz/corpus/fuzz_imagelib
    [ "$target" = fuzz_slidelibedit ] && seeds=fuzz/corpus/fuzz_slidelib
    # No input of a few kilobytes may make the library ask for a block of
    # 300 MB: the largest it asks for by design is a decoded bitmap of 2^26
    # pixels (256 MB).
    limits=(-rss_limit_mb=2048 -malloc_limit_mb=300 -timeout=10 -print_final_stats=1 -artifact_prefix="$runs/")
    if [ -z "$seconds" ]; then
        # Files named one by one are each run once, as a crash is reproduced.
        mkdir -p "$runs"
        log=$runs/replay.log
        shopt -s nullglob
        inputs=("$seeds"/* fuzz/findings/"$target"/*)
        shopt -u nullglob
        echo "Replaying the ${#inputs[@]} seeds and findings of $target (log: $log)"
    else
        mkdir -p "$runs/corpus"
        log=$runs/log
        limits+=(-max_total_time="$seconds")
        inputs=("$runs/corpus" "$seeds")
        echo "Fuzzing $target for $seconds s (log: $log)"
    fi
    if "$build/fuzz/$target" "${limits[@]}" "${inputs[@]}" >"$log" 2>&1; then
        grep -aE ": Running [0-9]+ inputs|^#[0-9]+.*DONE|^stat::(number_of_executed_units|new_units_added|peak_rss_mb)" \
            "$log" || true
    else
        echo "$target found something:"
        grep -aE "^(==[0-9]+==|SUMMARY|lvfuzz:|artifact_prefix)" "$log" | head -20 || true
        failed+=("$target")
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "Findings in: ${failed[*]}" >&2
    exit 1
fi
echo "No findings."
