// Ini files and the command line: the input is the ini file's text up to
// its first zero byte, then the command-line words, each ended by a zero.
// Options read are within their limits; bad ones end through UserError.
#include "fuzz.h"

#include "args.h"
#include "gen-ini.h"

#include <physfs.h>

#include <string>

using namespace vks;

std::vector<vkgen::bytes> vkfuzz::seeds()
{
	auto ini = vkgen::ini_file({"-verbose", "; a comment", "-maxfps 60", "-hogdir .", "-ini other.ini"});
	ini.push_back(0);
	for (const char *w : {"-nomusic", "-gl_mipmap", "-pilot", "fuzz", "-lowmem", "-tmap", "x"})
		ini.insert(ini.end(), w, w + std::char_traits<char>::length(w) + 1);
	return {ini};
}

void vkfuzz::run(std::span<const uint8_t> in)
{
	std::size_t at = 0;
	while (at < in.size() && in[at])
		++at;
	const vkfuzz::memory_files files(std::vector<vkgen::hog_entry>{
	    {INI_FILENAME, vkgen::bytes(in.begin(), in.begin() + at)}, {"other.ini", vkgen::bytes{'-', 'x', '\n'}}});
	std::vector<std::string> words{"vk"};
	std::string w;
	for (std::size_t p = at + 1; p < in.size(); ++p)
		if (in[p])
			w += static_cast<char>(in[p]);
		else
		{
			words.push_back(w);
			w.clear();
		}
	std::vector<char *> argv;
	for (auto &s : words)
		argv.push_back(s.data());
	argv.push_back(nullptr);
	InitArgs(static_cast<int>(words.size()), argv.data());
	// A mission folder named by the input is not kept for later inputs.
	if (!CGameArg.SysMissionDir.empty())
		PHYSFS_unmount(CGameArg.SysMissionDir.c_str());
	vkfuzz::check(CGameArg.SysMaxFPS >= SYS_MAX_FPS_LOWEST && CGameArg.SysMaxFPS <= SYS_MAX_FPS_HIGHEST, "the frame rate within its limits");
}
