// Recording windows for the window-stack and event-loop tests.
#include "window-fixture.h"

#include <algorithm>

using namespace vkc;

namespace vktest {

// Shared by the handlers of all recorded windows, so its order is the order of events across
// windows. The fixture empties it on construction and destruction, so one test's events do not
// reach the next.
std::vector<std::string> event_log;

namespace {

// The recorded window of each live window, for the closed event, which
// carries no user data.
std::map<const window *, recorded_window *> live;

window_event_result record_handler(window *wind, const d_event &event, void *data)
{
	auto *const rw = static_cast<recorded_window *>(data);
	// This comes before the null check on rw because data is expected to be null here; the name is
	// found through the window's address instead.
	if (event.type == EVENT_WINDOW_CLOSED)
	{
		const auto i = live.find(wind);
		const std::string name = i != live.end() ? i->second->name : "?";
		event_log.push_back(name + " closed" + (data ? " with-data" : " null"));
		if (i != live.end())
		{
			// Tests read a null wind as the sign that the window is gone. The entry goes too, so a
			// later window at the same address cannot be taken for this one.
			i->second->wind = nullptr;
			live.erase(i);
		}
		return window_event_result::ignored;
	}
	if (!rw)
	{
		event_log.push_back("? " + event_short_name(event.type) + " without data");
		return window_event_result::ignored;
	}
	std::string entry = rw->name + " " + event_short_name(event.type);
	if (event.type == EVENT_WINDOW_CREATED)
	{
		// open() drops the result of window_create, so this is where a test gets its window
		// pointer.
		rw->wind = wind;
		live[wind] = rw;
		const auto *const text = static_cast<const char *>(static_cast<const d_create_event &>(event).createdata);
		if (text)
			entry += std::string(" data=") + text;
	}
	if (event.type == EVENT_KEY_COMMAND || event.type == EVENT_KEY_RELEASE)
		entry.append(" ").append(std::to_string(static_cast<const d_event_keycommand &>(event).keycode));
	// Logged before action runs, so events that action causes come after the one that caused them.
	event_log.push_back(entry);
	if (rw->action)
		rw->action(*wind, event);
	// rw is still valid if action closed the window, since the fixture owns the record, not the
	// window.
	const auto a = rw->answers.find(event.type);
	return a == rw->answers.end() ? window_event_result::ignored : a->second;
}

} // namespace

std::string event_short_name(event_type type)
{
	switch (type)
	{
	case EVENT_IDLE:
		return "idle";
	case EVENT_QUIT:
		return "quit";
	case EVENT_KEY_COMMAND:
		return "key";
	case EVENT_KEY_RELEASE:
		return "key-release";
	case EVENT_MOUSE_MOVED:
		return "mouse-moved";
	case EVENT_MOUSE_BUTTON_DOWN:
		return "mouse-down";
	case EVENT_MOUSE_BUTTON_UP:
		return "mouse-up";
	case EVENT_WINDOW_CREATED:
		return "created";
	case EVENT_WINDOW_ACTIVATED:
		return "activated";
	case EVENT_WINDOW_DEACTIVATED:
		return "deactivated";
	case EVENT_WINDOW_DRAW:
		return "draw";
	case EVENT_WINDOW_CLOSE:
		return "close";
	case EVENT_WINDOW_CLOSED:
		return "closed";
	default:
		return event_type_name(type);
	}
}

WindowStack::WindowStack()
{
	screen.cv_bitmap.bm_w = 640;
	screen.cv_bitmap.bm_h = 480;
	screen.cv_fade_level = GR_FADE_OFF;
	event_log.clear();
}

WindowStack::~WindowStack()
{
	// A scripted refusal of the close event would leave its window on the stack, and the loop
	// below would never end.
	for (auto &w : windows)
	{
		w->answers.clear();
		w->action = nullptr;
	}
	while (window *const w = window_get_first())
	{
		window_set_visible(*w, 1);
		window_close(w);
	}
	event_log.clear();
}

recorded_window &WindowStack::open(const std::string &name, const char *createdata, std::map<event_type, window_event_result> answers)
{
	// The records are held by pointer because handlers keep their addresses, which must not move
	// when the vector grows.
	windows.push_back(std::make_unique<recorded_window>());
	recorded_window &rw = *windows.back();
	rw.name = name;
	rw.answers = std::move(answers);
	window_create(&screen, 0, 0, 640, 480, record_handler, &rw, createdata);
	return rw;
}

std::vector<std::string> WindowStack::take_log()
{
	std::vector<std::string> r;
	r.swap(event_log);
	return r;
}

} // namespace vktest
