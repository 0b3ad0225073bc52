#!/bin/sh
# run-target.sh TARGET SECONDS REGRESSIONS WORK: one fuzz target's short run.
# Each regression input once, then SECONDS of fuzzing from the target's
# seeds and the regression inputs (inputs longer than 16 KB are cut there
# while fuzzing; regression inputs run whole first). A finding (crash, sanitizer report,
# broken promise, slow input) fails the run and is kept in WORK.
set -eu
target=$1
seconds=$2
regressions=$3
work=$4
rm -rf "$work"
mkdir -p "$work/seeds" "$work/corpus"
VK_FUZZ_WRITE_SEEDS="$work/seeds" "$target" >/dev/null
dirs="$work/seeds"
if [ -d "$regressions" ] && [ -n "$(ls -A "$regressions")" ]; then
	echo "== regression inputs of $(basename "$target")"
	"$target" -close_fd_mask=1 -timeout=10 "$regressions"/*
	dirs="$dirs $regressions"
fi
echo "== $seconds s of $(basename "$target")"
# shellcheck disable=SC2086
exec "$target" -close_fd_mask=1 -timeout=10 -rss_limit_mb=2048 -max_len=16384 -max_total_time="$seconds" \
	-print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" $dirs
