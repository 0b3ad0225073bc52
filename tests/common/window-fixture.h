// Windows whose handlers record every event they get and answer as a test
// scripts them, for the tests of the window stack and the event loop.
#pragma once

#include "window.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vktest {

// "created", "activated", "draw", "key", "idle" ...: the event kinds as the
// logs show them.
std::string event_short_name(vkc::event_type type);

struct recorded_window
{
	std::string name;
	// The answer per event kind; ignored when not listed.
	std::map<vkc::event_type, vkc::window_event_result> answers;
	// Runs when the event arrives, before the answer is given.
	std::function<void(vkc::window &, const vkc::d_event &)> action;
	vkc::window *wind = nullptr;
};

// Every event each window received, in order, as "name kind" (created
// events add the creator's data as " data=<text>", key events the key code;
// closed events add " null" when the user-data pointer was null, as it must
// be).
extern std::vector<std::string> event_log;

class WindowStack : public testing::Test
{
      protected:
	// A 640x480 canvas that the windows' canvases view.
	vkc::grs_canvas screen{};
	std::vector<std::unique_ptr<recorded_window>> windows;

	WindowStack();
	// Closes every window still on the stack, refusals lifted.
	~WindowStack() override;
	// A window over the whole canvas, created with createdata (a text).
	// answers are in place before the created event.
	recorded_window &open(const std::string &name, const char *createdata = nullptr, std::map<vkc::event_type, vkc::window_event_result> answers = {});
	// The log since the last call, then forgotten.
	std::vector<std::string> take_log();
};

} // namespace vktest
