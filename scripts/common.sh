# Shared by the play and test commands: the Debian packages the build needs,
# installed when missing (as root) or named in an apt-get line (otherwise).

VK_PACKAGES="cmake ninja-build g++ pkg-config ccache
 libsdl1.2-dev libsdl-mixer1.2-dev libvorbis-dev libphysfs-dev libfreetype-dev fonts-dejavu-core tesseract-ocr tesseract-ocr-eng
 libgl-dev libglu1-mesa-dev libegl-dev libgles-dev libx11-dev libgl1-mesa-dri libegl-mesa0
 libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth netpbm python3-mido timgm6mb-soundfont
 clang-14 libclang-rt-14-dev"

vk_missing_packages()
{
	missing=""
	for p in $VK_PACKAGES; do
		if ! dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed'; then
			missing="$missing $p"
		fi
	done
	echo $missing
}

vk_install_packages()
{
	missing=$(vk_missing_packages)
	[ -z "$missing" ] && return 0
	if [ "$(id -u)" -ne 0 ]; then
		echo "These packages are missing; install them with:" >&2
		echo "  sudo apt-get install -y $missing" >&2
		exit 1
	fi
	echo "Installing:$missing"
	export DEBIAN_FRONTEND=noninteractive
	apt-get update -qq
	# shellcheck disable=SC2086
	apt-get install -y -qq $missing >/dev/null
}

# The compiler cache serves one object to every build tree of the checkout
# (the desktop and OpenGL ES trees compile all but the renderer's files with
# the same command): paths under the checkout are hashed as relative ones
# and the build directory's own path is left out of the hash. Settings of
# the caller's environment stand.
: "${CCACHE_BASEDIR:=$VK_TOP}"
: "${CCACHE_NOHASHDIR:=1}"
export CCACHE_BASEDIR CCACHE_NOHASHDIR

# vk_build NAME [cmake options...]: configure and build into build/NAME,
# with VK_JOBS jobs (default: the number of processors).
vk_build()
{
	name=$1
	shift
	cmake -S "$VK_TOP" -B "$VK_TOP/build/$name" -G Ninja "$@" >/dev/null
	cmake --build "$VK_TOP/build/$name" -j "${VK_JOBS:-$(nproc)}"
}

# vk_build_fuzz: configure and build the fuzz targets into build/fuzz (clang).
vk_build_fuzz()
{
	CC=clang-14 CXX=clang++-14 cmake -S "$VK_TOP" -B "$VK_TOP/build/fuzz" -G Ninja -DVK_FUZZ=ON "$@" >/dev/null
	cmake --build "$VK_TOP/build/fuzz" -j "${VK_JOBS:-$(nproc)}"
}
