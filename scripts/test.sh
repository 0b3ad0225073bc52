#!/bin/sh
# Install what is missing, build both renderers, the sanitizer and the fuzz
# configurations, and run every test in each.
#
# Each configuration's tests run through ctest as soon as it is built,
# while the next configuration builds: the unit-test programs in shards,
# each shard one process with its tests shuffled (scripts/run-shard.sh),
# and the whole-program runs one process each. VK_JOBS (default: the
# number of processors) sets the jobs of each build and of each ctest run.
# The wall and processor time of each step are printed at the end.
set -eu
VK_TOP=$(cd "$(dirname "$0")/.." && pwd)
. "$VK_TOP/scripts/common.sh"
vk_install_packages

export SDL_AUDIODRIVER=dummy
# The software renderer draws on the calling thread: the same pictures for
# less processor time than its threads take to share out each frame, as
# many programs run at once, and fewer threads for the sanitizer build's
# leak check to stop at exit.
export LP_NUM_THREADS=0
jobs=${VK_JOBS:-$(nproc)}
mkdir -p "$VK_TOP/build"
steps="$VK_TOP/build/test-steps"
rm -rf "$steps"
mkdir -p "$steps"
# What passed only when run again (the leak checker's own crash at exit,
# scripts/run-shard.sh and scripts/lsan-retry.sh).
export VK_SECOND_RUNS="$steps/second-runs"
: >"$VK_SECOND_RUNS"
status=0
# What failed, listed again at the very end so that it is never lost in the
# middle of a long log.
failures=""
fail()
{
	failures="$failures
  $1"
	status=1
}

# seconds TIME: a time that `times` prints (1m2.50s) in seconds.
seconds()
{
	echo "$1" | awk -Fm '{ sub("s", "", $2); printf "%.0f", $1 * 60 + $2 }'
}

# step NAME COMMAND...: runs COMMAND in a subshell and records its wall
# time and the processor time (user and system) of everything it ran in
# $steps/NAME.time; the status is COMMAND's.
step()
{
	(
		# The functions that the step runs may set any name but these.
		step_name=$1
		shift
		step_start=$(date +%s)
		step_rc=0
		"$@" || step_rc=$?
		step_end=$(date +%s)
		# `times`: the user and system time of this subshell, then of
		# its finished children.
		times >"$steps/$step_name.times"
		set -- $(cat "$steps/$step_name.times")
		echo "$step_name $((step_end - step_start)) $(($(seconds "$1") + $(seconds "$2") + $(seconds "$3") + $(seconds "$4")))" >"$steps/$step_name.time"
		exit $step_rc
	)
}

# build CFG OPTIONS...: configure and build build/CFG, then check its seams.
build()
{
	vk_build "$@" && sh "$VK_TOP/scripts/check-seams.sh" "$VK_TOP/build/$1"
}

# run_tests DIR TIMEOUT: every test of DIR through ctest; the ones that
# failed are named in DIR/Testing/Temporary/LastTestsFailed.log.
run_tests()
{
	ctest --test-dir "$1" -j "$jobs" --output-on-failure --timeout "$2"
}

# note_failed DIR LABEL: add the tests that the last ctest run in DIR failed.
note_failed()
{
	log="$1/Testing/Temporary/LastTestsFailed.log"
	if [ -s "$log" ]; then
		while IFS= read -r line; do fail "$2: ${line#*:}"; done <"$log"
	else
		fail "$2: ctest failed"
	fi
}

# The tests of a configuration run in the background while the next one
# builds; their output is kept in $steps/test-CFG.log and shown when they
# end.
background=""
test_in_background()
{
	step "test-$1" run_tests "$VK_TOP/build/$1" 1200 >"$steps/test-$1.log" 2>&1 &
	background="$background $1:$!"
}
wait_tests()
{
	# Names of their own: the loop over the configurations holds cfg.
	for entry in $background; do
		waited_cfg=${entry%%:*}
		waited_pid=${entry#*:}
		waited_rc=0
		wait "$waited_pid" || waited_rc=$?
		echo "== test $waited_cfg"
		cat "$steps/test-$waited_cfg.log"
		[ "$waited_rc" -eq 0 ] || note_failed "$VK_TOP/build/$waited_cfg" "$waited_cfg"
	done
	background=""
}

echo "== source checks"
step checks sh -c "sh '$VK_TOP/scripts/check-extern.sh' && sh '$VK_TOP/scripts/check-renderer.sh' && sh '$VK_TOP/scripts/check-format.sh'" || fail "source checks"
for cfg in gl es asan; do
	# The benchmarks are built in the first configuration only: they are
	# never run here, and building them once shows that they build.
	case $cfg in
	gl) opts="-DVK_RENDERER=OGL -DVK_BUILD_BENCH=ON" ;;
	es) opts="-DVK_RENDERER=OGLES -DVK_BUILD_BENCH=OFF" ;;
	asan) opts="-DVK_RENDERER=OGL -DVK_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DVK_BUILD_BENCH=OFF" ;;
	esac
	echo "== build $cfg"
	# shellcheck disable=SC2086
	if ! step "build-$cfg" build "$cfg" $opts -DVK_BUILD_TESTS=ON -DVK_LINE_TABLES=ON; then
		fail "build $cfg"
		continue
	fi
	# One configuration's tests at a time: the next waits for them.
	wait_tests
	if [ "$cfg" = asan ]; then
		# The run-time's record of the dynamic TLS blocks that the GL
		# driver's libraries take (__tls_get_addr) goes wrong when they are
		# loaded at run time: the leak check at exit then walks a block
		# that is not there and crashes ("Tracer caught signal 11" after
		# "DTLS ... at 0x000000000b64-..."). Without that record the check
		# scans the threads' static TLS and stacks as before; only those
		# libraries' dynamic TLS blocks are left out.
		export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0"
		export LSAN_OPTIONS="suppressions=$VK_TOP/tests/lsan.supp:print_suppressions=0"
		export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
	fi
	test_in_background "$cfg"
done
# The fuzz targets: each target's regression inputs, then a few seconds of
# fuzzing from its seeds (longer runs: scripts/fuzz.sh).
echo "== build fuzz"
if step build-fuzz vk_build_fuzz -DVK_LINE_TABLES=ON; then
	echo "== fuzz (short runs)"
	step fuzz run_tests "$VK_TOP/build/fuzz" 300 || note_failed "$VK_TOP/build/fuzz" fuzz
else
	fail "build fuzz"
fi
wait_tests

echo "== time of each step (seconds: wall, processor)"
total_cpu=0
for f in "$steps"/*.time; do
	[ -e "$f" ] || continue
	read -r name wall cpu <"$f"
	printf '  %-12s %6s %7s\n' "$name" "$wall" "$cpu"
	total_cpu=$((total_cpu + cpu))
done
printf '  %-12s %6s %7s\n' "all" "" "$total_cpu"
if [ -s "$VK_SECOND_RUNS" ]; then
	echo "== passed only when run again:"
	sed 's/^/  /' "$VK_SECOND_RUNS"
fi
if [ "$status" -ne 0 ]; then
	echo "== FAILED:$failures"
else
	echo "== all passed"
fi
exit $status
