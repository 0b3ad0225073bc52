/*
 * Scripted runs: the script's text, the preloading, the read-back.
 */
#include "script-run.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

namespace vktest
{

namespace
{

// Builds one key command; c goes out as a decimal code, so key(3, "a", 'a') yields "key 3 a 97",
// and a zero c leaves the field off.
std::string key_line(const char *command, unsigned frame, const std::string &name, unsigned char c)
{
	std::string line = std::string(command) + " " + std::to_string(frame) + " " + name;
	if (c)
		line += " " + std::to_string(c);
	return line + "\n";
}

} // namespace

script &script::step(unsigned ms)
{
	m_text += "step " + std::to_string(ms) + "\n";
	return *this;
}

script &script::key(unsigned frame, const std::string &name, unsigned char c)
{
	m_text += key_line("key", frame, name, c);
	return *this;
}

script &script::down(unsigned frame, const std::string &name, unsigned char c)
{
	m_text += key_line("down", frame, name, c);
	return *this;
}

script &script::up(unsigned frame, const std::string &name)
{
	m_text += key_line("up", frame, name, 0);
	return *this;
}

script &script::quit(unsigned frame)
{
	m_text += "quit " + std::to_string(frame) + "\n";
	return *this;
}

script &script::wait(unsigned frame, const std::string &path, const std::string &text)
{
	// The text comes last because the reader takes the rest of the line, blanks included; the path
	// ends at its first blank, so it must hold none.
	m_text += "wait " + std::to_string(frame) + " " + path + " " + text + "\n";
	return *this;
}

script &script::wait(unsigned frame, const std::string &path, unsigned count, const std::string &text)
{
	// This overload needs its own command word: after "wait", the number would be read as the
	// start of the text.
	m_text += "count " + std::to_string(frame) + " " + path + " " + std::to_string(count) + " " + text + "\n";
	return *this;
}

script &script::align(unsigned frame, unsigned ms)
{
	m_text += "align " + std::to_string(frame) + " " + std::to_string(ms) + "\n";
	return *this;
}

script &script::lockstep(const std::string &dir, unsigned count, unsigned slack_ms)
{
	m_text += "lockstep " + dir + " " + std::to_string(count) + " " + std::to_string(slack_ms) + "\n";
	return *this;
}

script &script::signal(unsigned frame, int number)
{
	m_text += "signal " + std::to_string(frame) + " " + std::to_string(number) + "\n";
	return *this;
}

script &script::shot(unsigned frame, const std::string &path)
{
	m_text += "shot " + std::to_string(frame) + " " + path + "\n";
	return *this;
}

void run_scripted(run_options &o, const script &s, const std::string &path)
{
	// The temporary stream is closed at the end of this statement, so the script is on disk before
	// the caller can start the program.
	std::ofstream(path, std::ios::binary) << s.text();
	o.env["VK_SCRIPT"] = path;
	o.env["LD_PRELOAD"] = VK_SCRIPT_SHIM;
	// The sanitizers' run-time wants to be loaded first; the script
	// library uses none of it.
	std::string asan = "verify_asan_link_order=0";
	// Options come from this process's environment and are kept in front; an ASAN_OPTIONS entry
	// already in o.env is replaced.
	if (const char *const given = std::getenv("ASAN_OPTIONS"); given && *given)
		asan = std::string(given) + ":" + asan;
	o.env["ASAN_OPTIONS"] = asan;
}

bool read_ppm(const std::string &path, rgb_picture &p)
{
	std::ifstream f(path, std::ios::binary);
	std::string magic;
	unsigned maximum = 0;
	if (!(f >> magic >> p.width >> p.height >> maximum) || magic != "P6" || maximum != 255)
		return false;
	// Exactly one blank byte parts the header from the pixels; skipping more could swallow pixel
	// bytes that look like blanks.
	f.get();
	p.rgb.assign(static_cast<std::size_t>(p.width) * p.height * 3, 0);
	// A file cut short gives false here, with p already resized and partly filled.
	return static_cast<bool>(f.read(reinterpret_cast<char *>(p.rgb.data()), static_cast<std::streamsize>(p.rgb.size())));
}

std::size_t pixels_differing(const rgb_picture &a, const rgb_picture &b, int level)
{
	// The minimum of 1 keeps pictures of different sizes from comparing equal when a has no
	// pixels.
	if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size())
		return std::max<std::size_t>(static_cast<std::size_t>(a.width) * a.height, 1);
	std::size_t n = 0;
	for (std::size_t i = 0; i < a.rgb.size(); i += 3)
		for (std::size_t c = 0; c < 3; ++c)
			if (std::abs(a.rgb[i + c] - b.rgb[i + c]) > level)
			{
				// Counted once per pixel, however many components differ; at level 2, 10 against
				// 12 passes and 10 against 13 counts.
				++n;
				break;
			}
	return n;
}

std::size_t pixels_differing_in(const rgb_picture &a, const rgb_picture &b, unsigned left, unsigned top, unsigned right, unsigned bottom)
{
	std::size_t n = 0;
	for (unsigned y = top; y < bottom && y < a.height && y < b.height; ++y)
		for (unsigned x = left; x < right && x < a.width && x < b.width; ++x)
		{
			// Each picture needs its own index, as widths may differ: pixel (1, 2) starts at byte
			// 27 in a width of 4, but at 33 in a width of 5.
			const std::size_t i = (static_cast<std::size_t>(y) * a.width + x) * 3;
			const std::size_t j = (static_cast<std::size_t>(y) * b.width + x) * 3;
			n += a.rgb[i] != b.rgb[j] || a.rgb[i + 1] != b.rgb[j + 1] || a.rgb[i + 2] != b.rgb[j + 2];
		}
	return n;
}

std::string comparable_log(const std::string &log)
{
	// Shorter hex numbers stay as they are, so a difference in them still shows.
	static const std::regex address("0x[0-9a-fA-F]{8,}");
	std::istringstream in(log);
	std::string out, line;
	// "HH:MM:SS " before each line.
	while (std::getline(in, line))
	{
		if (line.size() >= 9 && line[2] == ':' && line[5] == ':' && line[8] == ' ')
			line.erase(0, 9);
		// Each line gets a newline, even a last one that had none.
		out += std::regex_replace(line, address, "0x0") + "\n";
	}
	return out;
}

} // namespace vktest
