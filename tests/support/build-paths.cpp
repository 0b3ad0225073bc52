/*
 * The paths of this build tree that the tests use. This is the one file
 * compiled with them (VK_BUILD_* below, set by tests/CMakeLists.txt): the
 * other test files name them through process.h, so that they compile the
 * same in any checkout and a compiler cache serves them to every clone.
 */
#include "process.h"

namespace vktest::build_paths
{

const char *const source_dir = VK_BUILD_SOURCE_DIR;
const char *const binary_dir = VK_BUILD_BINARY_DIR;
const char *const vk1_exe = VK_BUILD_VK1_EXE;
const char *const vk2_exe = VK_BUILD_VK2_EXE;
const char *const vkgen_exe = VK_BUILD_VKGEN_EXE;
const char *const vk2_tests_exe = VK_BUILD_VK2_TESTS_EXE;

} // namespace vktest::build_paths
