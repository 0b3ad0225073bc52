#!/bin/sh
# Engine instructions per frame of the scenes of bench_scene (the sample's
# level 1, the busy room, the open block) under callgrind, for one or more
# builds side by side:
#
#     sh bench/callgrind-frame.sh build/gl [build/other ...]
#
# Only the counted frames are collected (BM_SceneFrameCounted); the GL
# stack is left out (callgrind-engine.py). Instruction counts do not depend
# on the machine's load.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
printf '%-24s %-8s %s\n' build scene "engine instructions a frame"
for build in "$@"; do
	for scene in 0 1 2; do
		case $scene in 0) name=sample ;; 1) name=busy ;; 2) name=open ;; esac
		valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out/cg.$scene" \
			"$build/bench/bench_scene" --benchmark_filter="BM_SceneFrameCounted/scene:$scene/" >"$out/log" 2>&1 || {
			cat "$out/log" >&2
			exit 1
		}
		frames=$(sed -n 's/.*frames=\([0-9]*\).*/\1/p' "$out/log" | head -n 1)
		n=$(python3 "$here/callgrind-engine.py" --frames "$frames" "$out/cg.$scene" | sed -n 's/^engine per frame //p')
		printf '%-24s %-8s %s\n' "$build" "$name" "$n"
	done
done
