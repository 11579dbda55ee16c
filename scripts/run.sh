#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine (as root), builds, and runs one job:
#   scripts/run.sh examples   render the bundled example slides to PNG
#   scripts/run.sh test       run every test
set -euo pipefail
cd "$(dirname "$0")/.."

job=${1:-}
case "$job" in
    examples|test) ;;
    *) echo "usage: scripts/run.sh examples|test" >&2; exit 2 ;;
esac

. scripts/setup.sh
# ninja and mold for a faster build; doxygen for the core API's reference;
# zlib for compressed SVG documents, which the importer inflates itself;
# shared-mime-info and desktop-file-utils for the tests of the desktop files,
# tumbler and dbus for the test with a real thumbnail service; ezdxf (and
# matplotlib, which its drawing add-on draws with) and poppler's tools, the
# readers on the other side of the DXF and PDF exports' tests.
install_missing_packages cmake ninja-build mold g++ pkg-config doxygen qtbase5-dev libqt5svg5-dev \
    libuchardet-dev libicu-dev zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev fonts-dejavu-core \
    fonts-wqy-microhei locales shared-mime-info desktop-file-utils tumbler dbus \
    python3-ezdxf python3-matplotlib poppler-utils

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

# Line tables are all a failing test's stack trace needs; full debugging
# information took a fifth of the library's build.
configure_tree build -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"

case "$job" in
    examples)
        # The library and the tool, which make and draw the examples; nothing else.
        cmake --build build -j"$jobs" --target examples-png
        echo "Example slides rendered to PNG in build/examples/:"
        ls build/examples/*.png
        ;;
    test)
        cmake --build build -j"$jobs"
        ctest --test-dir build --output-on-failure -j"$jobs"
        # The same tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
        export ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1
        export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
        export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0
        # -O1, the sanitizers' own advice, with line tables for their stack traces.
        configure_tree build-sanitize -DLVIMAGES_SANITIZE=ON -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
        cmake --build build-sanitize -j"$jobs"
        ctest --test-dir build-sanitize --output-on-failure -j"$jobs"
        # The libFuzzer build of every fuzz target, run once over its seeds and findings.
        scripts/fuzz.sh
        ;;
esac
