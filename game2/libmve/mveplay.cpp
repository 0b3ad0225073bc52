/*
 * The movie player: the segment handlers, the frame buffers, the audio
 * ring and the frame clock.
 *
 * The frame clock runs on the program's timer (timer.h) in microseconds:
 * a frame is due one frame period after the previous frame's due time, so
 * a late frame is shown at once and the clock does not drift.
 */
#include "mveplay.h"
#include "decoders.h"

#include "cargs.h"
#include "console.h"
#include "timer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vks
{

using namespace vkc;

int g_width, g_height;
// Both point into g_vBuffers and are not freed on their own. Frames are decoded into and shown
// from g_vBackBuf1; video_data_handler swaps the two when a segment asks for it.
unsigned char *g_vBackBuf1, *g_vBackBuf2;

namespace
{

constexpr unsigned MVE_OPCODE_ENDOFSTREAM = 0x00;
constexpr unsigned MVE_OPCODE_ENDOFCHUNK = 0x01;
constexpr unsigned MVE_OPCODE_CREATETIMER = 0x02;
constexpr unsigned MVE_OPCODE_INITAUDIOBUFFERS = 0x03;
constexpr unsigned MVE_OPCODE_STARTSTOPAUDIO = 0x04;
constexpr unsigned MVE_OPCODE_INITVIDEOBUFFERS = 0x05;
constexpr unsigned MVE_OPCODE_DISPLAYVIDEO = 0x07;
constexpr unsigned MVE_OPCODE_AUDIOFRAMEDATA = 0x08;
constexpr unsigned MVE_OPCODE_AUDIOFRAMESILENCE = 0x09;
constexpr unsigned MVE_OPCODE_INITVIDEOMODE = 0x0a;
constexpr unsigned MVE_OPCODE_SETPALETTE = 0x0c;
constexpr unsigned MVE_OPCODE_SETDECODINGMAP = 0x0f;
constexpr unsigned MVE_OPCODE_VIDEODATA = 0x11;

// Equal head and tail mean an empty ring, so one slot stays unused and at most 63 buffers are
// queued.
constexpr unsigned TOTAL_AUDIO_BUFFERS = 64;
// A longer frame period than this is taken as this: a movie is not a
// slide show, and the clock's sums stay small.
constexpr int64_t MAX_FRAME_DELAY_US = 10'000'000;

mve_cb_Alloc mve_alloc;
mve_cb_Free mve_free;
mve_cb_ShowFrame mve_showframe;
mve_cb_SetPalette mve_setpalette;

// Video.
int g_screenWidth, g_screenHeight, g_truecolor;
int g_destX, g_destY;
unsigned char *g_vBuffers;
std::vector<unsigned char> g_pCurMap; // a copy: the chunk it came in goes
bool g_mapPresent;
int g_frameUpdated;
// Each flag makes its set-up handler ignore repeats, for instance after a rewind, until
// MVE_rmEndMovie clears it.
bool videobuf_created, video_initialized, audiobuf_created, timer_created;

// The frame clock.
int64_t micro_frame_delay;
int64_t timer_expire;
bool timer_started;
// Set once the clock has been started afresh at the first shown frame; MVE_rmHoldMovie leaves it
// alone.
bool timer_restarted;

// Audio.
std::unique_ptr<SDL_AudioSpec> mve_audio_spec;
std::array<short *, TOTAL_AUDIO_BUFFERS> mve_audio_buffers;
std::array<int, TOTAL_AUDIO_BUFFERS> mve_audio_buflens;
unsigned mve_audio_bufhead, mve_audio_buftail;
// Byte offset of the next unplayed byte in the buffer at mve_audio_bufhead. It must go back to 0
// whenever the head moves on.
int mve_audio_curbuf_curpos;
bool mve_audio_canplay, mve_audio_playing, mve_audio_compressed;
bool mve_audio_enabled = true;

uint16_t le16(const unsigned char *p)
{
	return static_cast<uint16_t>(p[0] | p[1] << 8);
}

void *mem_alloc(std::size_t n)
{
	return mve_alloc ? mve_alloc(n) : std::malloc(n);
}

// Picks the function by what is set now, not by what allocated the block. Set both memory
// callbacks or neither, and do not change them while a movie holds buffers.
void mem_free(void *p)
{
	if (!p)
		return;
	if (mve_free)
		mve_free(p);
	else
		std::free(p);
}

// True means too short; the handlers then return 0, which stops the movie.
bool short_segment(const char *what, int len, int need)
{
	if (len >= need)
		return false;
	con_printf(CON_URGENT, "Movie: %s segment of %d bytes, %d needed", what, len, need);
	return true;
}

// Chooses between the two audio routes: true opens an SDL device in the movie's own format, false
// feeds the ring into SDL_mixer's output, which needs convert_for_mixer.
bool plain_sdl_audio()
{
	return CGameArg.SndDisableSdlMixer;
}

// Wall time in microseconds, from the program's timer.
int64_t now_us()
{
	timer_update();
	// The timer counts 65536 units a second, so 32768 becomes 500,000 microseconds. The cast comes
	// first because the product soon outgrows 32 bits.
	return static_cast<int64_t>(timer_query()) * 1'000'000 / 65536;
}

void timer_start()
{
	timer_expire = now_us() + micro_frame_delay;
	timer_started = true;
}

void do_timer_wait()
{
	const int64_t now = now_us();
	// Rounds up to whole milliseconds so the frame is not early: 1,500 microseconds left become a
	// wait of 2 ms.
	if (now < timer_expire)
		timer_delay_ms(static_cast<unsigned>((timer_expire - now + 999) / 1000));
	// Counts from the due time, not from now. With a period of 50,000 and a frame due at 100,000
	// but ready at 130,000, the next is still due at 150,000.
	timer_expire += micro_frame_delay;
}

void free_audio_buffers()
{
	for (unsigned i = 0; i < TOTAL_AUDIO_BUFFERS; ++i)
	{
		mem_free(mve_audio_buffers[i]);
		mve_audio_buffers[i] = nullptr;
		mve_audio_buflens[i] = 0;
	}
	mve_audio_bufhead = mve_audio_buftail = 0;
	mve_audio_curbuf_curpos = 0;
}

int end_movie_handler(unsigned char, unsigned char, const unsigned char *, int, void *)
{
	return 0;
}

int end_chunk_handler(unsigned char, unsigned char, const unsigned char *, int, void *)
{
	// A code map serves the chunk it came in; without a new one, the next chunk's frames are
	// decoded with a null map.
	g_mapPresent = false;
	g_pCurMap.clear();
	return 1;
}

int create_timer_handler(unsigned char, unsigned char, const unsigned char *data, int len, void *)
{
	if (timer_created)
		return 1;
	if (short_segment("timer", len, 6))
		return 0;
	timer_created = true;
	// The top byte is shifted as unsigned because a value of 128 or more would not fit a signed
	// int there.
	const uint32_t rate = static_cast<uint32_t>(data[0] | data[1] << 8 | data[2] << 16) | static_cast<uint32_t>(data[3]) << 24;
	const int16_t subdivision = static_cast<int16_t>(le16(data + 4));
	// The period is rate times subdivision: 8341 times 8 gives 66,728 microseconds, about 15
	// frames a second. A negative subdivision ends up as 0, which means no waiting.
	micro_frame_delay = std::clamp<int64_t>(static_cast<int64_t>(rate) * subdivision, 0, MAX_FRAME_DELAY_US);
	return 1;
}

// Sets up the ring and one of the two audio routes. Disabled audio or a device that does not open
// still returns 1: mve_audio_canplay stays false, audio_data_handler drops the sound and the
// picture goes on.
int create_audiobuf_handler(unsigned char, unsigned char minor, const unsigned char *data, int len, void *)
{
	if (!mve_audio_enabled || audiobuf_created)
		return 1;
	if (short_segment("audio set-up", len, 6))
		return 0;
	audiobuf_created = true;
	const unsigned flags = le16(data + 2);
	const int sample_rate = le16(data + 4);
	// Only logged: 32 bits when the segment holds them, else 16.
	int desired_buffer = 0;
	if (len >= 10)
		desired_buffer = static_cast<int>(data[6] | data[7] << 8 | data[8] << 16 | static_cast<unsigned>(data[9]) << 24);
	else if (len >= 8)
		desired_buffer = le16(data + 6);
	// Bit 0 is stereo, bit 1 is 16-bit and bit 2 is compression, which counts only from minor 1
	// on. Flags of 7 with minor 1 give compressed 16-bit stereo; with minor 0 the same flags give
	// it uncompressed.
	const int stereo = flags & 1;
	const int bitsize = flags >> 1 & 1;
	mve_audio_compressed = minor >= 1 && (flags >> 2 & 1);
	// Kept on the mixer route too, where it is the source format for convert_for_mixer and tells
	// audio_data_handler which byte value is silence.
	mve_audio_spec = std::make_unique<SDL_AudioSpec>();
	*mve_audio_spec = {};
	mve_audio_spec->freq = sample_rate;
	mve_audio_spec->format = bitsize ? AUDIO_S16LSB : AUDIO_U8;
	mve_audio_spec->channels = static_cast<Uint8>(stereo ? 2 : 1);
	mve_audio_spec->samples = 4096;
	mve_audio_spec->callback = mve_audio_callback;
	mve_audio_spec->userdata = nullptr;
	if (plain_sdl_audio())
	{
		con_printf(CON_CRITICAL, "creating audio buffers:");
		con_printf(CON_CRITICAL, "sample rate = %d, desired buffer = %d, stereo = %d, bitsize = %d, compressed = %d", sample_rate, desired_buffer, stereo, bitsize, mve_audio_compressed ? 1 : 0);
		// With no second spec to fill in, SDL converts to the hardware's format itself, so the
		// callback can hand over the movie's bytes unchanged.
		if (SDL_OpenAudio(mve_audio_spec.get(), nullptr) >= 0)
		{
			con_printf(CON_CRITICAL, "   success");
			mve_audio_canplay = true;
		}
		else
		{
			con_printf(CON_CRITICAL, "   failure : %s", SDL_GetError());
			mve_audio_canplay = false;
		}
	}
	else
	{
		int freq, channels;
		Uint16 format;
		// Without an open mixer nothing would drain the ring.
		if (Mix_QuerySpec(&freq, &format, &channels))
		{
			Mix_SetPostMix(mve_audio_callback, nullptr);
			mve_audio_canplay = true;
		}
		else
			con_printf(CON_VERBOSE, "Movie: the mixer is not open, the movie plays silently");
	}
	free_audio_buffers();
	return 1;
}

// An SDL device opens paused and is released here, but not before something is queued. On the
// mixer route this just sets the flag, as the post-mix function is already running.
int play_audio_handler(unsigned char, unsigned char, const unsigned char *, int, void *)
{
	if (mve_audio_canplay && !mve_audio_playing && mve_audio_bufhead != mve_audio_buftail)
	{
		if (plain_sdl_audio())
			SDL_PauseAudio(0);
		mve_audio_playing = true;
	}
	return 1;
}

// Convert a buffer of the movie's format into the mixer's; the buffer is
// replaced by the converted one.
void convert_for_mixer(short *&buffer, int &len)
{
	int freq, channels;
	Uint16 format;
	if (!Mix_QuerySpec(&freq, &format, &channels))
		return;
	SDL_AudioCVT cvt;
	if (SDL_BuildAudioCVT(&cvt, mve_audio_spec->format, mve_audio_spec->channels, mve_audio_spec->freq, format, static_cast<Uint8>(channels), freq) < 0)
	{
		con_printf(CON_DEBUG, "audio conversion failed!");
		return;
	}
	if (!cvt.needed)
		return;
	// SDL converts in place, and the data can grow on the way, so the block must hold len times
	// len_mult bytes from the start.
	auto *const converted = static_cast<unsigned char *>(mem_alloc(static_cast<std::size_t>(len) * cvt.len_mult));
	if (!converted)
		return;
	std::memcpy(converted, buffer, static_cast<std::size_t>(len));
	cvt.buf = converted;
	cvt.len = len;
	if (SDL_ConvertAudio(&cvt))
		con_printf(CON_DEBUG, "audio conversion failed!");
	mem_free(buffer);
	buffer = reinterpret_cast<short *>(converted);
	// The converted length, not the room the conversion needed.
	len = cvt.len_cvt;
}

// Serves both the sound and the silence opcode. The buffer is filled and converted first, and the
// lock is held just for the ring update. Once queued, the buffer belongs to the ring and is freed
// by the callback, by an overrun or by free_audio_buffers.
int audio_data_handler(unsigned char major, unsigned char, const unsigned char *data, int len, void *)
{
	if (!mve_audio_canplay)
		return 1;
	if (short_segment("audio", len, 6))
		return 0;
	// Bit 0 of the mask selects the one track that is played; segments for other tracks are
	// skipped without stopping the movie.
	const unsigned mask = le16(data + 2);
	if (!(mask & 1))
		return 1;
	int nbytes = le16(data + 4);
	short *buffer = nullptr;
	if (major == MVE_OPCODE_AUDIOFRAMEDATA)
	{
		if (mve_audio_compressed)
		{
			if (mveaudio_decoded_length(data, len) < 0)
			{
				con_printf(CON_URGENT, "Movie: compressed audio segment of %d bytes shorter than its %d decoded bytes need", len, nbytes);
				return 0;
			}
			nbytes += 4;
			buffer = static_cast<short *>(mem_alloc(static_cast<std::size_t>(nbytes)));
			if (!buffer)
				return 0;
			mveaudio_uncompress(buffer, data, len);
		}
		else
		{
			if (short_segment("audio", len, 8))
				return 0;
			nbytes = len - 8;
			// The extra byte keeps the request above zero: malloc may return null for a size of 0,
			// which would look like a failed allocation.
			buffer = static_cast<short *>(mem_alloc(static_cast<std::size_t>(nbytes) + 1));
			if (!buffer)
				return 0;
			std::memcpy(buffer, data + 8, static_cast<std::size_t>(nbytes));
		}
	}
	else
	{
		buffer = static_cast<short *>(mem_alloc(static_cast<std::size_t>(nbytes) + 1));
		if (!buffer)
			return 0;
		// Silence: zero for signed samples, the middle value for unsigned.
		std::memset(buffer, mve_audio_spec->format == AUDIO_U8 ? 0x80 : 0, static_cast<std::size_t>(nbytes));
	}
	if (!plain_sdl_audio())
		convert_for_mixer(buffer, nbytes);

	// The mixer's post-mix function drains the ring from the moment it is
	// installed, before the start-audio segment: the ring changes only
	// under the audio lock.
	SDL_LockAudio();
	unsigned next = (mve_audio_buftail + 1) % TOTAL_AUDIO_BUFFERS;
	if (next == mve_audio_bufhead)
	{
		// The ring is full: the oldest queued buffer makes room.
		con_printf(CON_CRITICAL, "d'oh!  buffer ring overrun (%u)", next);
		mem_free(mve_audio_buffers[mve_audio_bufhead]);
		mve_audio_buffers[mve_audio_bufhead] = nullptr;
		mve_audio_buflens[mve_audio_bufhead] = 0;
		mve_audio_bufhead = (mve_audio_bufhead + 1) % TOTAL_AUDIO_BUFFERS;
		// The offset belonged to the dropped buffer; kept, it would skip the start of the next
		// one.
		mve_audio_curbuf_curpos = 0;
	}
	mem_free(mve_audio_buffers[mve_audio_buftail]);
	mve_audio_buffers[mve_audio_buftail] = buffer;
	mve_audio_buflens[mve_audio_buftail] = nbytes;
	mve_audio_buftail = next;
	SDL_UnlockAudio();
	return 1;
}

int create_videobuf_handler(unsigned char, unsigned char minor, const unsigned char *data, int len, void *)
{
	if (videobuf_created)
		return 1;
	if (short_segment("video set-up", len, 4))
		return 0;
	// Sizes are stored in blocks of 8 pixels: 80 by 60 means 640 x 480.
	const int w = le16(data) * 8, h = le16(data + 2) * 8;
	if (!w || !h || w > MVE_MAX_FRAME_SIDE || h > MVE_MAX_FRAME_SIDE)
	{
		con_printf(CON_URGENT, "Movie: frame size %d x %d outside 8 x 8 to %d x %d", w, h, MVE_MAX_FRAME_SIDE, MVE_MAX_FRAME_SIDE);
		return 0;
	}
	const int truecolor = minor >= 2 && len >= 8 ? static_cast<int16_t>(le16(data + 6)) != 0 : 0;
	// Eight bytes a pixel is more than the two frames take, which is four at most. For 640 x 480
	// that is 2,457,600 bytes, with the second frame at 614,400 in true colour or 307,200 with a
	// palette.
	const std::size_t size = static_cast<std::size_t>(w) * h * 8;
	g_vBuffers = static_cast<unsigned char *>(mem_alloc(size));
	if (!g_vBuffers)
		return 0;
	std::memset(g_vBuffers, 0, size);
	videobuf_created = true;
	g_width = w;
	g_height = h;
	g_truecolor = truecolor;
	g_vBackBuf1 = g_vBuffers;
	g_vBackBuf2 = g_vBuffers + static_cast<std::size_t>(w) * h * (truecolor ? 2 : 1);
	return 1;
}

int display_video_handler(unsigned char, unsigned char, const unsigned char *, int, void *)
{
	if (!videobuf_created)
	{
		con_printf(CON_URGENT, "Movie: a frame to show before the frame buffers");
		return 0;
	}
	if (mve_showframe)
		mve_showframe(g_vBackBuf1, g_destX, g_destY, g_width, g_height, g_screenWidth, g_screenHeight);
	// Ends the loop in MVE_rmStepMovie, though the segments left in this chunk are played first.
	g_frameUpdated = 1;
	return 1;
}

int init_video_mode_handler(unsigned char, unsigned char, const unsigned char *data, int len, void *)
{
	if (video_initialized)
		return 1;
	if (short_segment("video mode", len, 4))
		return 0;
	video_initialized = true;
	g_screenWidth = le16(data);
	g_screenHeight = le16(data + 2);
	return 1;
}

int video_palette_handler(unsigned char, unsigned char, const unsigned char *data, int len, void *)
{
	if (short_segment("palette", len, 4))
		return 0;
	const unsigned start = le16(data), count = le16(data + 2);
	// 240 entries from 16 just fit and need a segment of 724 bytes; 240 from 17 would run past the
	// 768-byte table.
	if (start + count > 256 || static_cast<unsigned>(len) < 4 + 3 * count)
	{
		con_printf(CON_URGENT, "Movie: palette of %u entries from %u in a segment of %d bytes", count, start, len);
		return 0;
	}
	// The callback gets a full table, but entries outside start and count are zero, not the
	// colours set earlier.
	std::array<unsigned char, 768> palette{};
	std::memcpy(palette.data() + 3 * start, data + 4, 3 * count);
	if (mve_setpalette)
		mve_setpalette(palette.data(), start, count);
	return 1;
}

int video_codemap_handler(unsigned char, unsigned char, const unsigned char *data, int len, void *)
{
	g_pCurMap.assign(data, data + len);
	g_mapPresent = true;
	return 1;
}

int video_data_handler(unsigned char, unsigned char, const unsigned char *data, int len, void *)
{
	if (!videobuf_created)
	{
		con_printf(CON_URGENT, "Movie: video data before the frame buffers");
		return 0;
	}
	if (short_segment("video", len, 14))
		return 0;
	// The swap must come before decoding: it moves the latest frame to g_vBackBuf2 and lets the
	// new one overwrite the older.
	if (data[12] & 1)
		std::swap(g_vBackBuf1, g_vBackBuf2);
	const unsigned char *const map = g_mapPresent ? g_pCurMap.data() : nullptr;
	const int map_len = static_cast<int>(g_pCurMap.size());
	const bool ok = g_truecolor ? decodeFrame16(g_vBackBuf1, map, map_len, data + 14, len - 14) : decodeFrame8(g_vBackBuf1, map, map_len, data + 14, len - 14);
	if (!ok)
		con_printf(CON_URGENT, "Movie: a frame could not be decoded; the movie stops");
	return ok;
}

} // namespace

void MVE_ioCallbacks(mve_cb_Read io_read)
{
	mve_set_read(io_read);
}

void MVE_memCallbacks(mve_cb_Alloc alloc, mve_cb_Free free)
{
	mve_alloc = alloc;
	mve_free = free;
}

void MVE_sfCallbacks(mve_cb_ShowFrame showframe)
{
	mve_showframe = showframe;
}

void MVE_palCallbacks(mve_cb_SetPalette setpalette)
{
	mve_setpalette = setpalette;
}

// Just -1 turns sound off; 0 leaves it on. The value is read when the audio set-up segment is
// played, so set it before MVE_rmPrepMovie. It outlasts the movie.
void MVE_sndInit(int enable)
{
	mve_audio_enabled = enable != -1;
}

// SDL calls this from its audio thread, so the free callback runs there too. If 400 bytes are left
// in the head buffer and 1,000 are wanted, it copies the 400, frees that buffer and takes 600 from
// the next. When the ring runs dry, the rest of the output is left as it was.
void mve_audio_callback(void *, unsigned char *stream, int len)
{
	if (mve_audio_bufhead == mve_audio_buftail)
		return;
	int total = 0;
	while (total < len && mve_audio_bufhead != mve_audio_buftail)
	{
		const unsigned head = mve_audio_bufhead;
		const int left = mve_audio_buflens[head] - mve_audio_curbuf_curpos;
		const int n = std::min(left, len - total);
		if (n > 0)
			std::memcpy(stream + total, reinterpret_cast<const unsigned char *>(mve_audio_buffers[head]) + mve_audio_curbuf_curpos, static_cast<std::size_t>(n));
		total += std::max(n, 0);
		mve_audio_curbuf_curpos += std::max(n, 0);
		// Also removes buffers of length 0, which would otherwise keep the loop turning without
		// progress.
		if (mve_audio_curbuf_curpos >= mve_audio_buflens[head])
		{
			mem_free(mve_audio_buffers[head]);
			mve_audio_buffers[head] = nullptr;
			mve_audio_buflens[head] = 0;
			mve_audio_curbuf_curpos = 0;
			mve_audio_bufhead = (head + 1) % TOTAL_AUDIO_BUFFERS;
		}
	}
}

// Returns 0 on success and 1 when the header does not match. Given an open movie it only rewinds:
// stream, x and y are ignored, and the buffers and clock stay as they are.
int MVE_rmPrepMovie(MVESTREAM_ptr_t &movie, void *stream, int x, int y, int)
{
	if (movie)
	{
		mve_reset(*movie);
		return 0;
	}
	movie = mve_open(stream);
	if (!movie)
		return 1;
	g_destX = x;
	g_destY = y;
	MVESTREAM &m = *movie;
	mve_set_handler(m, MVE_OPCODE_ENDOFSTREAM, end_movie_handler);
	mve_set_handler(m, MVE_OPCODE_ENDOFCHUNK, end_chunk_handler);
	mve_set_handler(m, MVE_OPCODE_CREATETIMER, create_timer_handler);
	mve_set_handler(m, MVE_OPCODE_INITAUDIOBUFFERS, create_audiobuf_handler);
	mve_set_handler(m, MVE_OPCODE_STARTSTOPAUDIO, play_audio_handler);
	mve_set_handler(m, MVE_OPCODE_INITVIDEOBUFFERS, create_videobuf_handler);
	mve_set_handler(m, MVE_OPCODE_DISPLAYVIDEO, display_video_handler);
	mve_set_handler(m, MVE_OPCODE_AUDIOFRAMEDATA, audio_data_handler);
	mve_set_handler(m, MVE_OPCODE_AUDIOFRAMESILENCE, audio_data_handler);
	mve_set_handler(m, MVE_OPCODE_INITVIDEOMODE, init_video_mode_handler);
	mve_set_handler(m, MVE_OPCODE_SETPALETTE, video_palette_handler);
	mve_set_handler(m, MVE_OPCODE_SETDECODINGMAP, video_codemap_handler);
	mve_set_handler(m, MVE_OPCODE_VIDEODATA, video_data_handler);
	// Set-up segments in the first two chunks take effect here, so MVE_getVideoSpec can then
	// report their sizes. If these chunks already show a frame, the first MVE_rmStepMovie returns
	// without playing another chunk.
	mve_play_next_chunk(m);
	mve_play_next_chunk(m);
	return 0;
}

// Plays chunks until one shows a frame, then waits until that frame's time is up. Returns 0 after
// a frame and 1 when the movie has ended or cannot go on.
int MVE_rmStepMovie(MVESTREAM &movie)
{
	if (!timer_started)
		timer_start();
	while (!g_frameUpdated)
		if (!mve_play_next_chunk(movie))
		{
			g_frameUpdated = 0;
			return 1;
		}
	g_frameUpdated = 0;
	// The period may become known only while the first chunks play, after the clock was started.
	// Starting again at the first frame gives it a full period and leaves the set-up time out.
	if (micro_frame_delay && !timer_restarted)
	{
		timer_restarted = true;
		timer_start();
	}
	if (!timer_started)
		return 0;
	do_timer_wait();
	return 0;
}

// The next step starts the clock afresh, so the pause does not count as lateness and no frames are
// rushed to catch up. The sound is not touched.
void MVE_rmHoldMovie()
{
	timer_started = false;
}

// Takes over the stream and puts the shared state back so that another movie can be prepared. The
// callbacks and the MVE_sndInit setting stay.
void MVE_rmEndMovie(MVESTREAM_ptr_t movie)
{
	timer_started = false;
	timer_restarted = false;
	timer_created = false;
	micro_frame_delay = 0;
	timer_expire = 0;
	// Closing the device ends its callback, so this must come before the ring is freed.
	if (mve_audio_canplay && plain_sdl_audio())
		SDL_CloseAudio();
	// The mixer's post-mix function may be reading the ring right now.
	const bool lock = mve_audio_canplay && !plain_sdl_audio();
	if (lock)
		SDL_LockAudio();
	free_audio_buffers();
	if (lock)
		SDL_UnlockAudio();
	mve_audio_canplay = mve_audio_playing = mve_audio_compressed = false;
	mve_audio_spec.reset();
	// One block holds both frames, so a single free covers g_vBackBuf1 and g_vBackBuf2 as well.
	mem_free(g_vBuffers);
	g_vBuffers = g_vBackBuf1 = g_vBackBuf2 = nullptr;
	g_width = g_height = 0;
	g_truecolor = 0;
	g_screenWidth = g_screenHeight = 0;
	g_pCurMap.clear();
	g_mapPresent = false;
	g_frameUpdated = 0;
	videobuf_created = video_initialized = audiobuf_created = false;
	movie.reset();
}

// Reports what the set-up segments have stored so far; the fields are 0 before they are played and
// after MVE_rmEndMovie.
void MVE_getVideoSpec(MVE_videoSpec *vSpec)
{
	vSpec->screenWidth = g_screenWidth;
	vSpec->screenHeight = g_screenHeight;
	vSpec->width = g_width;
	vSpec->height = g_height;
	vSpec->truecolor = g_truecolor;
}

} // namespace vks
