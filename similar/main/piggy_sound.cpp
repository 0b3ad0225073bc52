/*
 * The sound archive: the sound table, the sound directories and the
 * samples, read all at once into one block.
 *
 * A sound directory entry is 20 bytes: the name (8 characters, not
 * necessarily terminated), the sample count, the data length and the
 * offset of the samples from the end of the directory.
 */
#include "piggy.h"
#include "piggy-local.h"

#include "args.h"
#include "bm.h"
#include "digi.h"
#include "errors.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace vks
{

std::array<digi_sound, MAX_SOUND_FILES> GameSounds;
std::array<piggy_name_t, MAX_SOUND_FILES> AllSounds;
hashtable AllDigiSndNames;
std::array<int32_t, MAX_SOUND_FILES> SoundOffset;
unsigned Num_sound_files;
RAIIdmem<uint8_t[]> SoundBits;

namespace piggy
{

bool Embedded_sounds_read;
std::size_t Sound_block_size;

} // namespace piggy

using namespace piggy;

namespace
{

constexpr char src[] = "similar/main/piggy_sound";

// Whether sound s must be loaded: with -lowmem only the sounds that some
// stand-in sound number leads to.
bool piggy_is_needed(unsigned s)
{
	if (!CGameArg.SysLowMem)
		return true;
	for (unsigned j = 0; j < Num_sound_numbers; ++j)
	{
		const unsigned i = AltSounds[j];
		if (i != PIGGY_NO_SOUND && i < Num_sound_numbers && Sounds[i] == s)
			return true;
	}
	return false;
}

} // namespace

int piggy_register_sound(digi_sound *snd, const char *name, int in_file)
{
	const unsigned k = Num_sound_files;
	if (k >= MAX_SOUND_FILES)
		Error(src, __LINE__, __func__, "Too many sounds: %s does not fit the table of %zu", name, MAX_SOUND_FILES);
	AllSounds[k] = {};
	std::strncpy(AllSounds[k].data(), name, PIGGY_NAME_LENGTH);
	hashtable_insert(&AllDigiSndNames, AllSounds[k].data(), static_cast<int>(k));
	GameSounds[k] = *snd;
	if (!in_file)
		SoundOffset[k] = 0;
	++Num_sound_files;
	return static_cast<int>(k);
}

int piggy_find_sound(const char *name)
{
	const int i = hashtable_search(&AllDigiSndNames, name);
	return i < 0 ? PIGGY_NO_SOUND : i;
}

void piggy::read_sound_directory(PHYSFS_File *fp, const char *filename)
{
	const int32_t n = read_count(fp, MAX_SOUND_FILES - Num_sound_files, DISKSOUNDHEADER_SIZE, "sounds", filename);
	const std::size_t header_start = static_cast<std::size_t>(PHYSFS_tell(fp));
	const std::size_t data_start = header_start + DISKSOUNDHEADER_SIZE * static_cast<std::size_t>(n);
	const std::size_t length = file_length(fp);
	const auto dir = read_directory(fp, static_cast<std::size_t>(n), DISKSOUNDHEADER_SIZE, filename);
	serial::byte_reader r(dir);
	for (int32_t e = 0; e < n; ++e)
	{
		char name[9] = {};
		const auto name_bytes = r.bytes(8);
		std::copy(name_bytes.begin(), name_bytes.end(), name);
		const int32_t slen = r.le_s32();
		r.skip(4);
		const int32_t offset = r.le_s32();
		if (slen < 0 || offset < 0 || data_start + static_cast<std::size_t>(offset) + static_cast<std::size_t>(slen) > length)
			Error(src, __LINE__, __func__, "Sound %s lies outside <%s>", name, filename);
		digi_sound snd{};
		snd.bits = 8;
		snd.freq = digi_sample_rate();
		snd.length = slen;
		snd.data = nullptr;
		SoundOffset[Num_sound_files] = static_cast<int32_t>(data_start + static_cast<std::size_t>(offset));
		piggy_register_sound(&snd, name, 1);
	}
	std::size_t size = 16;
	for (unsigned k = 0; k < Num_sound_files; ++k)
		if (SoundOffset[k] > 0 && piggy_is_needed(k))
			size += static_cast<std::size_t>(GameSounds[k].length);
	// Every sound's samples are read over its part of the block before it
	// is played: the block is not cleared.
	MALLOC(SoundBits, size);
	Sound_block_size = size;
}

#if VK_GAME == 2
void piggy_read_sounds()
{
	auto fp = PHYSFSX_openReadBuffered(sound_file_name());
	if (!fp || !SoundBits)
		return;
	// The samples go straight from the file into the block.
	PHYSFS_setBuffer(fp, 0);
	// The area of the file that holds the needed samples is read in one go
	// and each sample copied from it; should that read fail, each sample
	// is read by itself, which names the one that cannot be read.
	uint64_t area_start = UINT64_MAX, area_end = 0;
	for (unsigned i = 0; i < Num_sound_files; ++i)
		if (SoundOffset[i] > 0 && piggy_is_needed(i))
		{
			area_start = std::min<uint64_t>(area_start, static_cast<uint64_t>(SoundOffset[i]));
			area_end = std::max<uint64_t>(area_end, static_cast<uint64_t>(SoundOffset[i]) + static_cast<uint64_t>(GameSounds[i].length));
		}
	std::unique_ptr<uint8_t[]> area;
	if (area_start < area_end && area_end - area_start <= 2 * uint64_t{Sound_block_size} + (1u << 20) && PHYSFS_seek(fp, area_start))
	{
		const auto n = static_cast<std::size_t>(area_end - area_start);
		area = std::make_unique_for_overwrite<uint8_t[]>(n);
		if (PHYSFS_readBytes(fp, area.get(), n) != static_cast<PHYSFS_sint64>(n))
			area.reset();
	}
	std::size_t next = 0;
	for (unsigned i = 0; i < Num_sound_files; ++i)
	{
		digi_sound &snd = GameSounds[i];
		if (SoundOffset[i] <= 0)
			continue;
		if (!piggy_is_needed(i))
		{
			snd.data = nullptr;
			continue;
		}
		const auto n = static_cast<std::size_t>(snd.length);
		if (next + n > Sound_block_size)
			Error(src, __LINE__, __func__, "Cannot read sound %s from <%s>", AllSounds[i].data(), sound_file_name());
		if (area)
			std::memcpy(SoundBits.get() + next, area.get() + (static_cast<uint64_t>(SoundOffset[i]) - area_start), n);
		else
		{
			if (!PHYSFS_seek(fp, static_cast<PHYSFS_uint64>(SoundOffset[i])))
				Error(src, __LINE__, __func__, "Cannot read sound %s from <%s>", AllSounds[i].data(), sound_file_name());
			read_exact(fp, SoundBits.get() + next, n, AllSounds[i].data(), sound_file_name());
		}
		snd.data = SoundBits.get() + next;
		next += n;
	}
}
#endif // VK_GAME == 2

} // namespace vks
