#!/bin/sh
# Fail on an extern declaration in a .cpp file: a global is declared once, in
# its module's public header, and defined in one .cpp. Linkage blocks
# (extern "C" followed by a brace) and extern "C" function definitions are
# allowed; comments are ignored.
set -eu
VK_TOP=$(cd "$(dirname "$0")/.." && pwd)
cd "$VK_TOP"

found=$(git ls-files -- '*.cpp' | xargs -r awk '
	{
		line = $0
		sub(/\/\/.*/, "", line)
		if (line !~ /(^|[^A-Za-z0-9_])extern([^A-Za-z0-9_]|$)/)
			next
		# extern "C" opening a block, on this line or the next
		if (line ~ /extern[ \t]+"C"[ \t]*(\{[ \t]*)?$/)
			next
		# extern "C" on a function definition (its body follows)
		if (line ~ /extern[ \t]+"C"[^;]*\)[ \t]*(\{[ \t]*)?$/)
			next
		print FILENAME ":" FNR ": " $0
	}')
if [ -n "$found" ]; then
	echo "extern declarations in .cpp files (declare them in the module's header):" >&2
	echo "$found" >&2
	exit 1
fi
echo "check-extern: no extern declarations in .cpp files"
