/*
 * Places key presses in a script by frame number and builds the launch options of a run; each
 * scripting step returns the frame of its last key, from which the next is placed.
 */
#include "new-game.h"

namespace vktest
{

unsigned new_pilot(script &s, unsigned frame, const std::string &name)
{
	for (std::size_t i = 0; i < name.size(); ++i)
		s.key(frame + static_cast<unsigned>(i), std::string(1, name[i]), static_cast<unsigned char>(name[i]));
	// Fixed whatever the name's length, so a name has at most ten characters: an eleventh would
	// fall on the Return's frame.
	const unsigned enter = frame + 10;
	s.key(enter, "return", 13);
	return enter;
}

unsigned new_game(script &s, unsigned frame)
{
	s.key(frame, "return", 13).key(frame + 20, "return", 13).key(frame + 40, "return", 13);
	return frame + 40;
}

unsigned start_sample_game(script &s, const std::string &name, const std::vector<unsigned> &briefing_keys)
{
	// The pilot's Return falls on frame 20, so the menu's three come at 40, 60 and 80.
	new_game(s, new_pilot(s, 10, name) + 20);
	unsigned last = 130;
	for (const unsigned f : briefing_keys)
		s.key(f, "return", 13), last = f;
	// Counts from the final element, not the largest, so briefing_keys must ascend.
	const unsigned level = last + 60;
	s.key(level, "escape", 27);
	return level;
}

run_options sample_run_options(const std::string &exe, const std::string &home_variable, const std::string &home, const std::string &hogdir, const std::string &display, const std::vector<std::string> &extra)
{
	run_options o;
	o.argv = {exe, "-window", "-nosound"};
	o.argv.insert(o.argv.end(), extra.begin(), extra.end());
	o.argv.push_back("-hogdir");
	o.argv.push_back(hogdir);
	o.env = {{home_variable, home}, {"SDL_AUDIODRIVER", "dummy"}, {"DISPLAY", display}};
	o.unset_env = {"SORVALE_HOME"};
	return o;
}

} // namespace vktest
