#!/bin/sh
# Fail when lines that a change touches are not formatted as .clang-format
# says; lines the change leaves alone are not checked, so the tree is never
# reformatted in passing.
#
# The change is the commit range VK_FORMAT_RANGE (BASE..TIP), by default the
# last commit (HEAD~1..HEAD). To check a branch before landing it:
#   VK_FORMAT_RANGE=main..HEAD sh scripts/check-format.sh
# Without the base commit (a clone of one commit) there is nothing to
# compare with, and the check is skipped.
set -eu
VK_TOP=$(cd "$(dirname "$0")/.." && pwd)
cd "$VK_TOP"

range=${VK_FORMAT_RANGE:-HEAD~1..HEAD}
base=${range%%..*}
tip=${range#*..}
[ -n "$tip" ] || tip=HEAD

binary=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$binary" ] || ! git clang-format -h >/dev/null 2>&1; then
	echo "check-format: clang-format or git clang-format is missing" >&2
	exit 1
fi
if ! git rev-parse -q --verify "$tip^{commit}" >/dev/null; then
	echo "check-format: $tip is not a commit" >&2
	exit 1
fi
if ! git rev-parse -q --verify "$base^{commit}" >/dev/null; then
	echo "check-format: skipped, $base is not in this clone"
	exit 0
fi
base=$(git merge-base "$base" "$tip")

out=$(git clang-format --binary "$binary" --extensions c,cpp,h --diff "$base" "$tip" 2>&1) || true
case $out in
"" | "no modified files to format"* | "clang-format did not modify any files"*)
	echo "check-format: the lines changed in $range are formatted"
	exit 0
	;;
esac
echo "check-format: lines changed in $range are not formatted as .clang-format says:" >&2
echo "$out" >&2
exit 1
