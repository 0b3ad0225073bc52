#!/bin/sh
# run-shard.sh PROGRAM INDEX TOTAL: shard INDEX of TOTAL of a unit-test
# program, in one process, its tests shuffled with a seed of the shard's own
# (VK_SHUFFLE_SEED, default 2, times 100 plus INDEX), so that no test may
# lean on what another left behind. When the shard fails, each test it
# names as failed runs once more alone, and the result says whether it
# fails there too; the shard stays failed either way. The command that
# replays the shard is printed with its failures.
#
# Under the sanitizers, a shard whose tests all passed but whose leak
# checker itself crashed at exit ("LeakSanitizer has encountered a fatal
# error", no leak reported) runs once more without the leak check; that is
# the one second run allowed, and it is named in the file VK_SECOND_RUNS
# when that is set.
prog=$1
index=$2
total=$3
seed=$((${VK_SHUFFLE_SEED:-2} * 100 + index))
log=$(mktemp) || exit 1
trap 'rm -f "$log"' EXIT
name="$(basename "$prog") shard $index/$total (seed $seed)"
replay="GTEST_TOTAL_SHARDS=$total GTEST_SHARD_INDEX=$index $prog --gtest_shuffle --gtest_random_seed=$seed"

run_shard()
{
	GTEST_TOTAL_SHARDS=$total GTEST_SHARD_INDEX=$index "$prog" --gtest_shuffle --gtest_random_seed="$seed" "$@" >"$log" 2>&1
}

run_shard
rc=$?
if [ "$rc" -eq 0 ]; then
	grep -E '^\[  (PASSED|SKIPPED) +\]' "$log" | sed "s|^|$name: |"
	exit 0
fi
# The names of the failed tests, from the summary at the end.
failed=$(sed -n 's/^\[  FAILED  \] \([^ ,]*\).*/\1/p' "$log" | grep -v '^[0-9]*$' | sort -u)
if [ -z "$failed" ] && grep -q 'LeakSanitizer has encountered a fatal error' "$log" &&
	! grep -q 'LeakSanitizer: detected memory leaks' "$log" && grep -q '^\[  PASSED  \]' "$log"; then
	echo "$name: the leak checker itself crashed at exit; once more without it"
	ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" run_shard
	rc=$?
	if [ "$rc" -eq 0 ]; then
		[ -n "${VK_SECOND_RUNS:-}" ] && echo "$name (the leak checker crashed at exit)" >>"$VK_SECOND_RUNS"
		grep -E '^\[  (PASSED|SKIPPED) +\]' "$log" | sed "s|^|$name: |"
		exit 0
	fi
	failed=$(sed -n 's/^\[  FAILED  \] \([^ ,]*\).*/\1/p' "$log" | grep -v '^[0-9]*$' | sort -u)
fi
cat "$log"
echo "== $name failed (exit status $rc); replay: $replay"
if [ -z "$failed" ]; then
	last=$(sed -n 's/^\[ RUN      \] //p' "$log" | tail -n 1)
	if grep -q 'LeakSanitizer: detected memory leaks' "$log"; then
		echo "== $name: leaks reported at its end (the allocation stacks are above)"
	elif [ -n "$last" ] && ! grep -q "^\[  *\(OK\|FAILED\|SKIPPED\) *\] $last" "$log"; then
		echo "== $name: it ended inside $last"
		failed=$last
	fi
fi
for t in $failed; do
	if "$prog" --gtest_filter="$t" >"$log" 2>&1; then
		echo "== $t: passed alone, so it fails only after other tests of the shard"
	else
		echo "== $t: fails alone too"
	fi
done
exit 1
