/*
 * The sounds of the game-1 bitmap archive.
 *
 * Each sound's samples, plain or compressed, are checked against the
 * archive's length when the directory is read, and a compressed sound must
 * decode to exactly its length: a sound whose compressed data ends early
 * or would give more samples than its length stops the program with a
 * message naming the sound and the archive.
 */
#include "piggysnd.h"

#include "args.h"
#include "bm.h"
#include "bmread.h"
#include "console.h"
#include "errors.h"
#include "physfsx.h"
#include "serial.h"
#include "snddecom.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vks {

int MacPig;
std::array<int32_t, MAX_SOUND_FILES> SoundCompressed;

namespace {

constexpr char src[] = "game1/main/piggysnd";
constexpr char pig_name[] = "vornask.pig";
constexpr std::size_t MAC_ARCHIVE_SIZE = 2714487;

// The bytes of SoundBits.
std::size_t Sound_block_size;

// Whether sound i is loaded: with -lowmem only the sounds that some
// stand-in sound number leads to.
bool sound_needed(unsigned i)
{
	if (!CGameArg.SysLowMem)
		return true;
	for (unsigned j = 0; j < VN1_MAX_SOUNDS; ++j)
	{
		const unsigned a = AltSounds[j];
		if (a != PIGGY_NO_SOUND && a < VN1_MAX_SOUNDS && Sounds[a] == i)
			return true;
	}
	return false;
}

// Length of the samples a compressed sound decodes to: two a byte.
void check_compressed(unsigned i, int32_t compressed, int32_t length)
{
	const char *const name = AllSounds[i].data();
	if (compressed <= 0 || 2 * static_cast<int64_t>(compressed) < length)
		Error(src, __LINE__, "piggy_read_sounds", "Sound %s in <%s>: its %d compressed bytes end before its %d samples", name, pig_name, compressed, length);
	if (2 * static_cast<int64_t>(compressed) > static_cast<int64_t>(length) + 1)
		Error(src, __LINE__, "piggy_read_sounds", "Sound %s in <%s>: its %d compressed bytes claim more than its %d samples", name, pig_name, compressed, length);
}

void read_mac_sounds()
{
	if (auto fp = PHYSFSX_openReadBuffered("Sounds/sounds.array"))
	{
		if (PHYSFS_readBytes(fp, Sounds.data(), VN1_MAX_SOUNDS) != static_cast<PHYSFS_sint64>(VN1_MAX_SOUNDS))
		{
			con_printf(CON_URGENT, "Warning: Can't read Sounds/sounds.array: %s", PHYSFS_getLastError());
			return;
		}
	}
	else
	{
		auto pig = PHYSFSX_openReadBuffered(pig_name);
		if (pig && PHYSFS_fileLength(pig) == static_cast<PHYSFS_sint64>(MAC_ARCHIVE_SIZE))
		{
			con_printf(CON_URGENT, "Warning: Missing Sounds/sounds.array for Mac data files");
			return;
		}
	}
	for (unsigned j = 0; j < VN1_MAX_SOUNDS; ++j)
	{
		char name[16];
		std::snprintf(name, sizeof(name), "SND%04u.raw", j);
		if (ds_load(0, name) == PIGGY_NO_SOUND)
			break;
	}
}

} // namespace

void piggy_register_vn1_sounds(PHYSFS_File *fp, std::size_t count, std::size_t pixels, std::size_t length, bool compressed)
{
	std::vector<uint8_t> dir(count * DISKSOUNDHEADER_SIZE);
	if (!dir.empty() && PHYSFS_readBytes(fp, dir.data(), dir.size()) != static_cast<PHYSFS_sint64>(dir.size()))
		Error(src, __LINE__, __func__, "Cannot read the sound directory of <%s>", pig_name);
	serial::byte_reader r(dir);
	for (std::size_t e = 0; e < count; ++e)
	{
		char name[9] = {};
		const auto n = r.bytes(8);
		std::copy(n.begin(), n.end(), name);
		const int32_t slen = r.le_s32(), data_length = r.le_s32(), offset = r.le_s32();
		const int32_t stored = compressed ? data_length : slen;
		if (slen < 0 || stored < 0 || offset < 0 || pixels + static_cast<std::size_t>(offset) + static_cast<std::size_t>(stored) > length)
			Error(src, __LINE__, __func__, "Sound %s lies outside <%s>", name, pig_name);
		if (Num_sound_files >= MAX_SOUND_FILES)
			Error(src, __LINE__, __func__, "Too many sounds in <%s>: the table holds %zu", pig_name, MAX_SOUND_FILES);
		const unsigned k = Num_sound_files;
		digi_sound snd{};
		snd.bits = 8;
		snd.freq = 11025;
		snd.length = slen;
		snd.data = nullptr;
		SoundOffset[k] = static_cast<int32_t>(pixels + static_cast<std::size_t>(offset));
		SoundCompressed[k] = data_length;
		piggy_register_sound(&snd, name, 1);
		// A sound of the archive at offset 0 is marked as not loaded.
		if (SoundOffset[k] == 0)
			SoundOffset[k] = -1;
	}
	std::size_t size = 16;
	for (unsigned k = 0; k < Num_sound_files; ++k)
		if (SoundOffset[k] > 0)
			size += static_cast<std::size_t>(GameSounds[k].length);
	MALLOC(SoundBits, size);
	std::memset(SoundBits.get(), 0, size);
	Sound_block_size = size;
}

void piggy_read_sounds(int pc_shareware)
{
	if (MacPig)
	{
		read_mac_sounds();
		return;
	}
	if (!Piggy_fp || !SoundBits)
		return;
	std::size_t next = 0;
	std::vector<uint8_t> scratch;
	for (unsigned i = 0; i < Num_sound_files; ++i)
	{
		digi_sound &snd = GameSounds[i];
		if (SoundOffset[i] <= 0)
			continue;
		if (!sound_needed(i))
		{
			snd.data = nullptr;
			continue;
		}
		const auto n = static_cast<std::size_t>(snd.length);
		if (next + n > Sound_block_size || !PHYSFS_seek(Piggy_fp, static_cast<PHYSFS_uint64>(SoundOffset[i])))
			Error(src, __LINE__, __func__, "Cannot read sound %s from <%s>", AllSounds[i].data(), pig_name);
		uint8_t *const dst = SoundBits.get() + next;
		if (!pc_shareware)
		{
			if (n && PHYSFS_readBytes(Piggy_fp, dst, n) != static_cast<PHYSFS_sint64>(n))
				Error(src, __LINE__, __func__, "Cannot read sound %s from <%s>", AllSounds[i].data(), pig_name);
		}
		else
		{
			check_compressed(i, SoundCompressed[i], snd.length);
			const auto c = static_cast<std::size_t>(SoundCompressed[i]);
			scratch.resize(c);
			if (PHYSFS_readBytes(Piggy_fp, scratch.data(), c) != static_cast<PHYSFS_sint64>(c))
				Error(src, __LINE__, __func__, "Sound %s in <%s>: its compressed data ends early", AllSounds[i].data(), pig_name);
			sound_decompress(scratch, std::span(dst, n));
		}
		snd.data = dst;
		next += n;
	}
}

} // namespace vks
