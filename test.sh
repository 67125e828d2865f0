#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
#  - tests are built with AddressSanitizer and UndefinedBehaviorSanitizer;
#  - the product is built in Release so the unity translation units stay
#    compilable, with the benchmarks;
#  - the fuzz targets are built with clang and run for a bounded count;
#  - the headless tests run once more under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$PWD

./tools/install-deps.sh

JOBS=${JOBS:-$(nproc)}
export FONTCONFIG_FILE="$ROOT/tests/fonts.conf"

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDUVEZIZ_SANITIZE=ON >/dev/null
cmake --build build/asan -j "$JOBS"

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DDUVEZIZ_TESTS=OFF -DDUVEZIZ_BENCH=ON >/dev/null
cmake --build build/release -j "$JOBS"

CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DDUVEZIZ_FUZZ=ON -DDUVEZIZ_TESTS=OFF >/dev/null
cmake --build build/fuzz -j "$JOBS"

cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDUVEZIZ_TSAN=ON >/dev/null
cmake --build build/tsan -j "$JOBS"

status=0
# Tests that need a display run under a virtual X server of one fixed
# screen, GDK on X11; the tests find the server through DISPLAY and
# XAUTHORITY, which xvfb-run sets and CTest passes on.
# (grep -c reads the whole listing: grep -q would stop early and, under
# pipefail, turn ctest's broken pipe into "no gui tests".)
gui_tests=$(ctest --test-dir build/asan -N -L gui | grep -c "Test *#" || true)
if [ "${gui_tests:-0}" -gt 0 ]; then
  GDK_BACKEND=x11 xvfb-run -a -s "-screen 0 1440x900x24" \
    ctest --test-dir build/asan -L gui --output-on-failure -j "$JOBS" || status=1
fi
# The headless tests under ThreadSanitizer; the tests get the suppressions
# for the uninstrumented system libraries (tests/tsan.supp) from CTest. The
# gui tests stay with the ASan tree: GTK's own threads hand work over under
# GLib's futex locks, and suppressing GLib and GIO whole would hide races of
# ours as well.
ctest --test-dir build/tsan -LE gui --output-on-failure -j "$JOBS" || status=1
# The fuzz targets, each for a bounded number of runs.
ctest --test-dir build/fuzz -L fuzz --output-on-failure -j "$JOBS" || status=1
# The headless tests last, so that their summary closes the output.
ctest --test-dir build/asan -LE gui --output-on-failure -j "$JOBS" || status=1
exit $status
