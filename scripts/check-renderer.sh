#!/bin/sh
# Fail on a file that tests the renderer's macros (VK_USE_OGL, VK_USE_OGLES)
# without including "vk-renderer.h" itself, the build tree's header that
# defines them: without it the test would silently take the other branch.
# The macros are not compiler flags, so that the code that does not depend
# on the renderer is compiled by the same command in both renderers' trees.
set -eu
VK_TOP=$(cd "$(dirname "$0")/.." && pwd)
cd "$VK_TOP"

found=$(git ls-files -- '*.cpp' '*.c' '*.h' | xargs -r grep -l -E '\bVK_USE_OGL(ES)?\b' |
	xargs -r grep -L -E '^#include "vk-renderer\.h"' | grep -v '^common/include/vkconfig\.h$' || true)
if [ -n "$found" ]; then
	echo "files that test VK_USE_OGL or VK_USE_OGLES without including \"vk-renderer.h\":" >&2
	echo "$found" >&2
	exit 1
fi
echo "check-renderer: every file that tests the renderer includes vk-renderer.h"
