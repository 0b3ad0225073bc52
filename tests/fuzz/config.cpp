// The configuration file ("vornask.cfg"): any file reads, and the
// configuration written after reading it reads back the same (written
// again, it gives the same bytes).
#include "fuzz.h"

#include "config.h"

#include <physfs.h>

#include <string>

using namespace vks;

namespace
{

vkgen::bytes written()
{
	vkgen::bytes b;
	PHYSFS_File *const f = PHYSFS_openRead(CONFIG_FILENAME);
	vkfuzz::check(f != nullptr, "the written configuration opens");
	char chunk[4096];
	PHYSFS_sint64 got;
	while ((got = PHYSFS_readBytes(f, chunk, sizeof(chunk))) > 0)
		b.insert(b.end(), chunk, chunk + got);
	PHYSFS_close(f);
	return b;
}

} // namespace

std::vector<vkgen::bytes> vkfuzz::seeds()
{
	const std::string cfg = "DigiVolume=8\nMusicVolume=3\r\nReverseStereo=1\rMusicType=2\nCMLevelMusicPath=/music/x\n"
	                        "ResolutionX=800\nResolutionY=600\nGammaLevel=2\nLastPlayer=pilot\nVSync=1\nno equals sign\n=\n";
	return {vkgen::bytes(cfg.begin(), cfg.end()), vkgen::bytes(600, 'x')};
}

void vkfuzz::run(std::span<const uint8_t> in)
{
	{
		const vkfuzz::memory_files files(CONFIG_FILENAME, in);
		ReadConfigFile();
	}
	if (WriteConfigFile() != 0)
		return;
	const vkgen::bytes first = written();
	vkfuzz::check(ReadConfigFile() == 0, "the written configuration reads");
	vkfuzz::check(WriteConfigFile() == 0, "the configuration writes again");
	vkfuzz::check(written() == first, "a written configuration reads back the same");
	PHYSFS_delete(CONFIG_FILENAME);
}
