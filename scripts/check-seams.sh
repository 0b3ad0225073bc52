#!/bin/sh
# check-seams.sh BUILD_DIR: list the names that cross from the common engine
# to the games (undefined in the common library, defined by a game's layer or
# seam modules) and fail on one that is not a declared seam. The seams are
# declared in common/include/game-seams.h and defined by each game and by the
# null game of the tests; a new one is added there and here together.
set -eu
allowed="Game_mode multi_do_frame standard_handler cheats_enabled game_flush_inputs g_vornask_version"

build=${1:?usage: check-seams.sh BUILD_DIR}
common="$build/libvkc.a"
[ -f "$common" ] || {
	echo "check-seams: $common is not built" >&2
	exit 1
}
games=$(find "$build" -maxdepth 1 -name 'libvk[0-9]_similar.a')
seams=$(find "$build/CMakeFiles" -path '*/vk[0-9]_similar_seams.dir/*' -name '*.o')
[ -n "$games" ] || {
	echo "check-seams: no game library in $build" >&2
	exit 1
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Mangled names: what the common library needs from outside itself ...
nm --defined-only "$common" 2>/dev/null | awk 'NF == 3 { print $3 }' | sort -u >"$tmp/common-defined"
nm --undefined-only "$common" 2>/dev/null | awk '$1 == "U" { print $2 }' | sort -u >"$tmp/common-undefined"
comm -23 "$tmp/common-undefined" "$tmp/common-defined" >"$tmp/needed"
# ... and what the games define.
# shellcheck disable=SC2086
nm --defined-only $games $seams 2>/dev/null | awk 'NF == 3 && $2 ~ /[A-Z]/ { print $3 }' | sort -u >"$tmp/game-defined"
comm -12 "$tmp/needed" "$tmp/game-defined" | c++filt >"$tmp/crossing"

status=0
while IFS= read -r symbol; do
	name=${symbol%%(*}
	case " $allowed " in
	*" $name "*) echo "seam: $symbol" ;;
	*)
		echo "check-seams: common code reaches $symbol, which a game defines; declare it in common/include/game-seams.h or move it" >&2
		status=1
		;;
	esac
done <"$tmp/crossing"
exit $status
