/*
 * The sample data of the scripted runs, generated once per build of the
 * test program instead of once per test: each whole-program test is a
 * process of its own, and under the sanitizers the generator takes longer
 * than many of the runs.
 */
#pragma once

#include "vkgen.h"

#include <string>

namespace vktest
{

// Writes into dir (created if missing) what vkgen::sample_write(dir, g,
// form) writes: a copy of the files that the first call in this build of
// the test program generated into the build tree, where the next calls
// find them. A copy that cannot be made falls back to generating.
void sample_data_write(const std::string &dir, vkgen::game g, vkgen::vn1_form form = vkgen::vn1_form::table_block);

} // namespace vktest
