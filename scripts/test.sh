#!/bin/sh
# Install what is missing, build both renderers and the sanitizer
# configuration, and run every test in each.
set -eu
VK_TOP=$(cd "$(dirname "$0")/.." && pwd)
. "$VK_TOP/scripts/common.sh"
vk_install_packages

export SDL_AUDIODRIVER=dummy
jobs=$(nproc)
status=0
# What failed, listed again at the very end so that it is never lost in the
# middle of a long log.
failures=""
fail() { failures="$failures
  $1"; status=1; }
# note_ctest DIR LABEL: add the tests the last ctest run in DIR failed.
note_ctest()
{
	log="$1/Testing/Temporary/LastTestsFailed.log"
	if [ -s "$log" ]; then
		while IFS= read -r line; do fail "$2: ${line#*:}"; done <"$log"
	else
		fail "$2: ctest failed"
	fi
}
flaky=""
# run_ctest DIR LABEL TIMEOUT: every test of DIR in parallel; the ones that
# fail are run once more, one at a time, so that a test that failed only
# under the load of the others is named at the end but does not fail the run.
run_ctest()
{
	if ctest --test-dir "$1" -j "$jobs" --output-on-failure --timeout "$3"; then
		return 0
	fi
	first="$1/Testing/Temporary/LastTestsFailed.log"
	[ -s "$first" ] || { fail "$2: ctest failed"; return 0; }
	cp "$first" "$first.first"
	echo "== $2: the failed tests once more, one at a time"
	rerun_log="$1/Testing/Temporary/rerun.log"
	if ctest --test-dir "$1" --rerun-failed -j 1 --output-on-failure --timeout "$3" >"$rerun_log" 2>&1; then
		cat "$rerun_log"
		: >"$first"
		note_flaky "$2"
		return 0
	fi
	cat "$rerun_log"
	# The leak checker's own tracer can crash at exit on a loaded machine
	# after the test has passed; that is no leak report. Such tests run once
	# more without the leak check, so that their own checks still count.
	if grep -q 'LeakSanitizer has encountered a fatal error' "$rerun_log" &&
		! grep -q 'LeakSanitizer: detected memory leaks' "$rerun_log"; then
		echo "== $2: the leak checker crashed; the failed tests once more without it"
		if ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" ctest --test-dir "$1" --rerun-failed -j 1 --output-on-failure --timeout "$3"; then
			: >"$first"
			note_flaky "$2"
			return 0
		fi
	fi
	note_ctest "$1" "$2"
	note_flaky "$2"
}
# note_flaky LABEL: name the tests that failed in the first run of
# run_ctest but not in the last.
note_flaky()
{
	while IFS= read -r line; do
		grep -qxF "$line" "$first" || flaky="$flaky
  $1: ${line#*:}"
	done <"$first.first"
}
echo "== source checks"
sh "$VK_TOP/scripts/check-extern.sh" || fail "check-extern"
sh "$VK_TOP/scripts/check-format.sh" || fail "check-format"
for cfg in gl es asan; do
	case $cfg in
	gl) opts="-DVK_RENDERER=OGL" ;;
	es) opts="-DVK_RENDERER=OGLES" ;;
	asan) opts="-DVK_RENDERER=OGL -DVK_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug" ;;
	esac
	echo "== build $cfg"
	# shellcheck disable=SC2086
	vk_build "$cfg" $opts -DVK_BUILD_TESTS=ON -DVK_BUILD_BENCH=ON
	sh "$VK_TOP/scripts/check-seams.sh" "$VK_TOP/build/$cfg" || fail "check-seams $cfg"
	echo "== test $cfg"
	if [ "$cfg" = asan ]; then
		export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
		export LSAN_OPTIONS="suppressions=$VK_TOP/tests/lsan.supp:print_suppressions=0"
		export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
		# The software GL driver's worker threads can still be stopping
		# when the leak checker stops the world at exit, and it then
		# crashes; rendering on the calling thread gives the same pictures.
		export LP_NUM_THREADS=0
	fi
	run_ctest "$VK_TOP/build/$cfg" "$cfg" 600
	# Each unit-test program once whole in one process, its tests shuffled:
	# no test may lean on what another left behind.
	# Leaks are checked by the per-test runs above: here the leak checker's
	# notes on threads left running by earlier display tests would reach the
	# death tests' expected messages.
	for prog in vkc_tests vk1_tests vk2_tests; do
		echo "== shuffled $cfg $prog"
		shuffle_log="$VK_TOP/build/$cfg/tests/$prog.shuffled.log"
		shuffled()
		{
			ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" timeout 1800 "$VK_TOP/build/$cfg/tests/$prog" --gtest_shuffle --gtest_random_seed="${VK_SHUFFLE_SEED:-2}" --gtest_brief=1 >"$shuffle_log" 2>&1
			rc=$?
			cat "$shuffle_log"
			return $rc
		}
		# The names of the tests that failed in the last shuffled run.
		shuffle_failed()
		{
			sed -n 's/^\[  FAILED  \] \([^ ]*\).*/\1/p' "$shuffle_log" | sort -u | tr '\n' ' '
		}
		# The same order once more tells a test that leans on another's
		# leftovers (fails again) from one that failed under load.
		if ! shuffled; then
			echo "== shuffled $cfg $prog once more"
			first_failed=$(shuffle_failed)
			if shuffled; then
				flaky="$flaky
  shuffled $cfg $prog: $first_failed"
			else
				fail "shuffled $cfg $prog: $(shuffle_failed)"
			fi
		fi
	done
done
# The fuzz targets: each target's regression inputs, then a few seconds of
# fuzzing from its seeds (longer runs: scripts/fuzz.sh).
echo "== build fuzz"
vk_build_fuzz
echo "== fuzz (short runs)"
run_ctest "$VK_TOP/build/fuzz" fuzz 300
if [ -n "$flaky" ]; then
	echo "== passed only when run again:$flaky"
fi
if [ "$status" -ne 0 ]; then
	echo "== FAILED:$failures"
else
	echo "== all passed"
fi
exit $status
