/*
 * Movies and movie libraries.
 */
#pragma once

#include "vkconfig.h"

#if VK_GAME == 2
#include "mvelib.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>
#endif // VK_GAME == 2

namespace vks {

// Open the movie libraries.
void init_movies();
// Open the mission's robot movie library (the mission path with ".mvl"),
// and close it again.
void init_extra_robot_movie(const char *movielib);
void close_extra_robot_movie();

// Results of PlayMovie.
constexpr int MOVIE_NOT_PLAYED = 0;
constexpr int MOVIE_PLAYED_FULL = 1;
constexpr int MOVIE_ABORTED = 2;

// Play a movie full screen (".mve" is added to a name without '.'), with
// the subtitles file when one is named. With must_have, a missing movie is
// reported. Returns one of the results above.
int PlayMovie(const char *subtitles, const char *filename, int must_have);

#if VK_GAME == 2
// Briefing robot movies, placed left of the screen's centre and looping:
// open one (1 ready, 0 not), show its next frame (1 go on, 0 failed) and
// close it.
int InitRobotMovie(const char *filename, MVESTREAM_ptr_t &movie);
int RotateRobot(MVESTREAM_ptr_t &movie);
void DeInitRobotMovie(MVESTREAM_ptr_t &movie);

// Subtitles: lines "FIRST LAST TEXT" (frame numbers), ';' starts a
// comment line.
constexpr std::size_t MAX_SUBTITLES = 500;
constexpr std::size_t MAX_ACTIVE_SUBTITLES = 3;
struct subtitle
{
	int16_t first_frame, last_frame;
	const char *msg;
};
struct movie_subtitles
{
	std::vector<char> raw; // the file's text, zero-terminated lines
	std::array<subtitle, MAX_SUBTITLES> list;
	unsigned count = 0;
	std::array<unsigned, MAX_ACTIVE_SUBTITLES> active;
	unsigned num_active = 0;
	unsigned next = 0;
};
// Parse a subtitle file's bytes (scrambled lines when encoded) into s.
void init_subtitles_text(movie_subtitles &s, std::string text, bool encoded);
// The active subtitles for frame n (frames count from 0 up by one): true
// when one stopped showing since the last frame.
bool advance_subtitles(movie_subtitles &s, int n);
#endif // VK_GAME == 2

} // namespace vks
