/*
 * Scripted runs of the programs (the library in script-shim.c): a script of
 * key presses, screenshots and a quit at given frames, played on a virtual
 * clock, so that a run goes the same way on any machine; and the read-back
 * of what such a run wrote.
 */
#pragma once

#include "process.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vktest
{

// The commands of a script, frames counted from 0 by presented pictures.
class script
{
      public:
	// Each presented picture advances the clock by ms (20 by default).
	script &step(unsigned ms);
	// Press and release a key (SDL's key name, '_' for a blank), typing
	// the character c (0: none).
	script &key(unsigned frame, const std::string &name, unsigned char c = 0);
	script &down(unsigned frame, const std::string &name, unsigned char c = 0);
	script &up(unsigned frame, const std::string &name);
	script &quit(unsigned frame);
	// Write the picture of that frame as a PPM file.
	script &shot(unsigned frame, const std::string &path);
	// Send the program a signal (SIGTERM, SIGKILL) as that frame is presented.
	script &signal(unsigned frame, int number);
	// Hold the script at that frame until the file at path holds text:
	// the program runs on, its later script frames wait.
	script &wait(unsigned frame, const std::string &path, const std::string &text);
	// The same, until `count` lines of the file hold text.
	script &wait(unsigned frame, const std::string &path, unsigned count, const std::string &text);
	// After that frame's picture the clock moves on by at least ms, to a
	// multiple of ms, so that what follows starts at a known point of the
	// clock: frame times of whole milliseconds, in 1/65536 s, fall in a
	// pattern that repeats every 125 ms.
	script &align(unsigned frame, unsigned ms);
	// Keep the clock in step with those of the other `count` programs of
	// one run that share the directory dir: none runs more than slack_ms
	// ahead of another that still runs.
	script &lockstep(const std::string &dir, unsigned count, unsigned slack_ms);
	const std::string &text() const { return m_text; }

      private:
	std::string m_text;
};

// Makes o run under the script: writes it to `path` and preloads the
// script library into the program.
void run_scripted(run_options &o, const script &s, const std::string &path);

// A picture written by a script's screenshot.
struct rgb_picture
{
	unsigned width = 0, height = 0;
	std::vector<uint8_t> rgb; // rows from the top
};
// False when the file is missing or no binary PPM.
bool read_ppm(const std::string &path, rgb_picture &p);
// The number of pixels at which a component differs by more than `level`
// (every pixel when the sizes differ).
std::size_t pixels_differing(const rgb_picture &a, const rgb_picture &b, int level);
// The number of pixels of the rectangle from (left, top) to before
// (right, bottom) at which any component differs, counted where both
// pictures have the pixel.
std::size_t pixels_differing_in(const rgb_picture &a, const rgb_picture &b, unsigned left, unsigned top, unsigned right, unsigned bottom);
// The same of rows [top, bottom) across the width.
inline std::size_t rows_differing(const rgb_picture &a, const rgb_picture &b, unsigned top, unsigned bottom)
{
	return pixels_differing_in(a, b, 0, top, a.width, bottom);
}

// A log as two runs of one script can compare it: the time of day cut
// from the start of each line, and addresses (0x and 8 or more hex digits)
// written as 0x0.
std::string comparable_log(const std::string &log);

} // namespace vktest
