// Console lines: each line of the input is logged and run as console
// commands (aliases, variables, exec of a file, waits), and the console
// keeps its newest 128 lines, each zero-terminated.
#include "fuzz.h"

#include "cmd.h"
#include "console.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

std::vector<vkgen::bytes> vkfuzz::seeds()
{
	const std::string s = "echo hello\nalias a \"echo x; wait 2; echo y\"\na\nset\nhelp alias\nexec fuzz.cfg\nunalias a\n\x01\x80red\x02\x10under\x03\n";
	return {vkgen::bytes(s.begin(), s.end())};
}

void vkfuzz::run(std::span<const uint8_t> in)
{
	static const bool started = []
	{
		cmd_init();
		cvar_init();
		return true;
	}();
	(void)started;
	// exec reads this file; the input itself is not offered to it, as a
	// file that runs itself only repeats the input.
	static constexpr std::string_view exec_file = "echo in\nalias b \"echo b; wait\"\nb\n";
	const vkfuzz::memory_files files("fuzz.cfg", std::span(reinterpret_cast<const uint8_t *>(exec_file.data()), exec_file.size()));
	std::string text(in.begin(), in.end());
	std::size_t at = 0;
	while (at <= text.size())
	{
		std::size_t end = text.find('\n', at);
		if (end == std::string::npos)
			end = text.size();
		std::string line = text.substr(at, end - at);
		con_puts(CON_NORMAL, line.data(), static_cast<unsigned>(line.size()));
		cmd_enqueue(0, line.c_str());
		at = end + 1;
	}
	// The queue as the event loop runs it, a step per frame, for a few
	// frames; what waits longer is dropped: the wait ended at once, and an
	// alias expanding itself at the front of the queue fills the step, so
	// that the queue is emptied.
	bool waiting = false;
	for (int frame = 0; frame < 4 && (waiting = cmd_queue_process()); ++frame)
	{
	}
	if (waiting)
	{
		cmd_parse("wait 0");
		cmd_parse("alias vkfuzz_drain vkfuzz_drain");
		cmd_enqueue(1, "vkfuzz_drain");
		cmd_queue_process();
		cmd_parse("unalias vkfuzz_drain");
		cmd_parse("wait 0");
	}
	for (const console_buffer &b : con_buffer)
		vkfuzz::check(std::memchr(b.line.data(), 0, b.line.size()) != nullptr, "console lines are zero-terminated");
	// Aliases the input defined are not kept for later inputs: "alias"
	// lists them as "name: value".
	cmd_parse("alias");
	std::vector<std::string> names;
	for (const console_buffer &b : con_buffer)
		if (const char *colon = std::strstr(b.line.data(), ": "))
			names.emplace_back(b.line.data(), colon);
	for (const auto &n : names)
		cmd_parse(("unalias \"" + n + "\"").c_str());
}
