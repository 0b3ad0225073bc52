/*
 * The start of a scripted run on the sample mission: the new pilot of a
 * fresh user directory, "New game" on the main menu and the briefing; and
 * the options of such a run.
 */
#pragma once

#include "process.h"
#include "script-run.h"

#include <string>
#include <vector>

namespace vktest
{

// Types the new pilot's name from `frame` on, one key a frame, and
// confirms it at frame + 10; answers the frame of that Return.
unsigned new_pilot(script &s, unsigned frame, const std::string &name);

// From the main menu at `frame`: "New game", the first mission of the
// list and the default difficulty, one Return every 20 frames; answers
// the frame of the last.
unsigned new_game(script &s, unsigned frame);

// A fresh user directory's first question answered with pilot `name`, a
// new game of the sample mission, and its briefing: Return at each of
// briefing_keys (game 1 walks the four opening screens of its table
// before level 1's), then Escape 60 frames after the last of them, or at
// frame 190 without them. Answers the frame of that Escape, from which
// level 1 starts.
unsigned start_sample_game(script &s, const std::string &name, const std::vector<unsigned> &briefing_keys);

// A windowed, silent run of `exe` on the data in `hogdir`, with `home` as
// its user directory (named by home_variable) on `display`; the extra
// words go before the data directory.
run_options sample_run_options(const std::string &exe, const std::string &home_variable, const std::string &home, const std::string &hogdir, const std::string &display, const std::vector<std::string> &extra = {"-notitles"});

} // namespace vktest
