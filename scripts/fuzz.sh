#!/bin/sh
# sh scripts/fuzz.sh [SECONDS [TARGET...]]: build the fuzz configuration and
# fuzz each target (all by default, names as in build/fuzz/tests/fuzz, such
# as fuzz_pcx) for SECONDS (default 600), at most VK_FUZZ_JOBS (default 8)
# at once, at low priority. Each target's corpus grows in
# build/fuzz/corpus/NAME, its log is build/fuzz/logs/NAME.log, and a finding
# is kept as build/fuzz/findings/NAME-crash-... The executions and coverage
# of each run are printed at the end and kept in build/fuzz/fuzz-stats.txt.
set -eu
VK_TOP=$(cd "$(dirname "$0")/.." && pwd)
. "$VK_TOP/scripts/common.sh"
vk_install_packages
seconds=${1:-600}
[ $# -gt 0 ] && shift
jobs=${VK_FUZZ_JOBS:-8}
vk_build_fuzz
out="$VK_TOP/build/fuzz"
bin="$out/tests/fuzz"
targets=$*
[ -n "$targets" ] || targets=$(cd "$bin" && ls fuzz_* | grep -v '\.' || true)
mkdir -p "$out/corpus" "$out/logs" "$out/findings" "$out/seeds"

run_one()
{
	t=$1
	short=${t#fuzz_}
	rm -rf "$out/seeds/$t"
	mkdir -p "$out/seeds/$t" "$out/corpus/$t"
	VK_FUZZ_WRITE_SEEDS="$out/seeds/$t" "$bin/$t" >/dev/null
	reg="$VK_TOP/tests/fuzz/regressions/$short"
	[ -d "$reg" ] || reg=
	# shellcheck disable=SC2086
	nice -n 10 "$bin/$t" -close_fd_mask=1 -timeout=10 -rss_limit_mb=2048 -max_len=16384 -max_total_time="$seconds" \
		-print_final_stats=1 -artifact_prefix="$out/findings/$t-" \
		"$out/corpus/$t" "$out/seeds/$t" $reg >"$out/logs/$t.log" 2>&1
}

status=0
running=0
pids=
for t in $targets; do
	run_one "$t" &
	pids="$pids $!"
	running=$((running + 1))
	if [ "$running" -ge "$jobs" ]; then
		# shellcheck disable=SC2086
		set -- $pids
		wait "$1" || status=1
		shift
		pids=$*
		running=$((running - 1))
	fi
done
for p in $pids; do
	wait "$p" || status=1
done

stats="$out/fuzz-stats.txt"
: >"$stats"
for t in $targets; do
	log="$out/logs/$t.log"
	last=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
	execs=$(grep '^stat::number_of_executed_units' "$log" | awk '{print $2}' || true)
	cov=$(echo "$last" | sed -n 's/.* cov: \([0-9]*\).*/\1/p')
	ft=$(echo "$last" | sed -n 's/.* ft: \([0-9]*\).*/\1/p')
	found=$(ls "$out/findings" | grep -c "^$t-" || true)
	printf '%-28s %s s  execs %-10s cov %-6s ft %-6s findings %s\n' "$t" "$seconds" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$found" >>"$stats"
done
cat "$stats"
exit $status
