#!/bin/sh
# Install what is missing, build vk2-sorvale (desktop OpenGL), write the
# generated sample mission and start the game on it in a window.
set -eu
VK_TOP=$(cd "$(dirname "$0")/.." && pwd)
. "$VK_TOP/scripts/common.sh"
vk_install_packages
vk_build play -DVK_RENDERER=OGL -DVK_BUILD_TESTS=OFF -DVK_BUILD_BENCH=OFF
"$VK_TOP/build/play/vkgen" sample "$VK_TOP/build/sample"
exec "$VK_TOP/build/play/vk2-sorvale" -hogdir "$VK_TOP/build/sample" -window "$@"
