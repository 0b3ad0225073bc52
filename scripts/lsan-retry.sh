#!/bin/sh
# Runs one test program under the sanitizers. The leak checker stops every
# thread at exit; when a GL driver thread is ending at that moment its
# tracer can crash ("LeakSanitizer has encountered a fatal error"). That
# run tells nothing about the test, so it is run again, at most twice more,
# and named in the file VK_SECOND_RUNS when that is set.
# A leak found, or any other failure, stands as it is.
out=$(mktemp) || exit 1
trap 'rm -f "$out"' EXIT
try=1
while :; do
	"$@" >"$out" 2>&1
	rc=$?
	cat "$out"
	if [ "$rc" -eq 0 ] || [ "$try" -ge 3 ] ||
		! grep -q "LeakSanitizer has encountered a fatal error" "$out" ||
		grep -q "LeakSanitizer: detected memory leaks" "$out"; then
		exit "$rc"
	fi
	echo "lsan-retry: the leak checker itself crashed; running again"
	[ -n "${VK_SECOND_RUNS:-}" ] && echo "$(basename "$1") $2 (the leak checker crashed at exit)" >>"$VK_SECOND_RUNS"
	try=$((try + 1))
done
