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

# Each phase says how long it took, so that a slow one shows in the CI log.
# A failing build stops the run; a failing test phase marks it failed.
started=$SECONDS
status=0
failed=()
why=()
phase() {
  local name=$1 begin=$SECONDS rc=0
  shift
  "$@" || rc=$?
  printf 'test.sh: %-22s %3dm %02ds  (%s free)\n' "$name" $(((SECONDS - begin) / 60)) $(((SECONDS - begin) % 60)) \
    "$(df -Ph . | awk 'NR == 2 { print $4 }')"
  return $rc
}
# Runs one ctest phase; on failure keeps the names of the failed tests, which
# the end of the output lists, as the log's tail is often all that is read.
test_phase() {
  local name=$1 tree=$2
  shift 2
  rm -f "$tree/Testing/Temporary/LastTestsFailed.log"
  phase "$name" "$@" && return 0
  status=1
  local list="$tree/Testing/Temporary/LastTestsFailed.log"
  if [ -s "$list" ]; then
    while IFS= read -r line; do
      failed+=("$name: ${line#*:}")
      why+=("$(failure_excerpt "$tree/Testing/Temporary/LastTest.log" "${line#*:}")")
    done <"$list"
  else
    failed+=("$name: (the phase failed before any test failed)")
    why+=("")
  fi
}
# The lines of a failed test's output that say why (its assertions and
# sanitizer reports), kept now: a later phase on the same tree rewrites
# the log.
failure_excerpt() {
  local log=$1 test=$2
  [ -f "$log" ] || return 0
  awk -v t="$test" '
    $0 ~ ("Testing: " t "$") { on = 1; next }
    on && index($0, "\"" t "\" end time") == 1 { exit }
    on && /Failure|ERROR|Sanitizer|runtime error|Expected|Which is|Value of|Actual|timed out|Timeout/ { left = 4 }
    on && left > 0 { print "  " $0; left--; if (++n >= 40) exit }
  ' "$log"
}
# TARGET, when set, names what to build in place of everything.
configure_and_build() {
  local tree=$1
  shift
  cmake -S . -B "$tree" -G Ninja "$@" >/dev/null && cmake --build "$tree" -j "$JOBS" ${TARGET:+--target "$TARGET"}
}

phase "install" ./tools/install-deps.sh test
# The four build trees take some 12 GB; a full disk shows as compiler
# errors far from their cause, so the room there was at the start is logged.
echo "test.sh: free space at the start: $(df -Ph . | awk 'NR == 2 { print $4 }')"

JOBS=${JOBS:-$(nproc)}
export FONTCONFIG_FILE="$ROOT/tests/fonts.conf"
# Every process the run starts inherits this mark, so that the end of the
# run can find what a test left behind (an X server, the program, a bus).
export DUVEZIZ_TEST_RUN="$$.$RANDOM"
left_behind() {
  local environ pid
  for environ in /proc/[0-9]*/environ; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    [ "$pid" = "$$" ] || [ "$pid" = "$BASHPID" ] && continue
    grep -qzx "DUVEZIZ_TEST_RUN=$DUVEZIZ_TEST_RUN" "$environ" 2>/dev/null && echo "$pid"
  done
  return 0
}

phase "build asan" configure_and_build build/asan -DCMAKE_BUILD_TYPE=Debug -DDUVEZIZ_SANITIZE=ON
phase "build release" configure_and_build build/release -DCMAKE_BUILD_TYPE=Release \
  -DDUVEZIZ_TESTS=OFF -DDUVEZIZ_BENCH=ON
CC=clang CXX=clang++ TARGET=fuzz_targets phase "build fuzz" configure_and_build build/fuzz \
  -DCMAKE_BUILD_TYPE=Debug -DDUVEZIZ_FUZZ=ON -DDUVEZIZ_TESTS=OFF
phase "build tsan" configure_and_build build/tsan -DCMAKE_BUILD_TYPE=Debug -DDUVEZIZ_TSAN=ON

# Tests that need a display run under a virtual X server of one fixed
# screen, GDK on X11; the tests find the server through DISPLAY and
# XAUTHORITY, which xvfb-run sets and CTest passes on.
# (grep -c reads the whole listing: grep -q would stop early and, under
# pipefail, turn ctest's broken pipe into "no gui tests".)
gui_tests=$(ctest --test-dir build/asan -N -L gui | grep -c "Test *#" || true)
if [ "${gui_tests:-0}" -gt 0 ]; then
  GDK_BACKEND=x11 test_phase "gui tests (asan)" build/asan xvfb-run -a -s "-screen 0 1440x900x24" \
    ctest --test-dir build/asan -L gui --output-on-failure -j "$JOBS"
fi
# The headless tests under ThreadSanitizer; the tests get the suppressions
# for the uninstrumented system libraries (tests/tsan.supp) from CTest. The
# gui tests stay with the ASan tree: GTK's own threads hand work over under
# GLib's futex locks, and suppressing GLib and GIO whole would hide races of
# ours as well.
test_phase "headless tests (tsan)" build/tsan ctest --test-dir build/tsan -LE gui --output-on-failure -j "$JOBS"
# The fuzz targets, each for a bounded number of runs.
test_phase "fuzz targets" build/fuzz ctest --test-dir build/fuzz -L fuzz --output-on-failure -j "$JOBS"
# The headless tests last, so that their summary closes the output.
test_phase "headless tests (asan)" build/asan ctest --test-dir build/asan -LE gui --output-on-failure -j "$JOBS"
# No process of the run may outlive it: what is left is named, ended, and
# fails the run.
sleep 2
leftovers=$(left_behind)
if [ -n "$leftovers" ]; then
  status=1
  for pid in $leftovers; do
    failed+=("process check: pid $pid left running: $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | cut -c1-200)")
    why+=("")
  done
  kill $leftovers 2>/dev/null || true
fi
for i in "${!failed[@]}"; do
  printf 'test.sh: why %s\n%s\n' "${failed[$i]}" "${why[$i]:-}"
done
for line in "${failed[@]}"; do printf 'test.sh: failed in %s\n' "$line"; done
printf 'test.sh: %-22s %3dm %02ds\n' "all" $(((SECONDS - started) / 60)) $(((SECONDS - started) % 60))
exit $status
