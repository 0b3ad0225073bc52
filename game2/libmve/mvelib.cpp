/*
 * The movie container reader: header check, chunks and segments.
 */
#include "mvelib.h"

#include "console.h"

#include <cstring>

namespace vks
{

namespace
{

constexpr char MVE_HDR_MAGIC[] = "Wendrapol MVE File";
// The 18 characters of MVE_HDR_MAGIC plus the bytes 0x1a and 0 make 20; three 16-bit words after
// them bring the whole header to 26.
constexpr std::size_t MVE_HDRCONST_SIZE = 20;
constexpr std::size_t MVE_HEADER_SIZE = 26;
constexpr uint16_t MVE_HDRCONST1 = 0x001A;
constexpr uint16_t MVE_HDRCONST2 = 0x0100;
constexpr uint16_t MVE_HDRCONST3 = 0x1133;

mve_cb_Read mve_read;

uint16_t le16(const unsigned char *p)
{
	return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// A null stream or reader counts as a failed read, which is how mve_reset shuts a movie down by
// clearing its stream.
bool read_bytes(MVEFILE &movie, void *buffer, unsigned count)
{
	return movie.stream && mve_read && mve_read(movie.stream, buffer, count);
}

// Consumes 26 bytes from the stream's current position, so after a match the next read starts at a
// chunk header.
bool header_matches(MVEFILE &movie)
{
	unsigned char h[MVE_HEADER_SIZE];
	if (!read_bytes(movie, h, sizeof(h)))
		return false;
	unsigned char want[MVE_HDRCONST_SIZE] = {};
	std::memcpy(want, MVE_HDR_MAGIC, sizeof(MVE_HDR_MAGIC) - 1);
	want[18] = 0x1a;
	want[19] = 0;
	return !std::memcmp(h, want, sizeof(want)) && le16(h + 20) == MVE_HDRCONST1 && le16(h + 22) == MVE_HDRCONST2 && le16(h + 24) == MVE_HDRCONST3;
}

// A segment's size can carry next_segment past the end: with a 10-byte chunk and next_segment at
// 14 this gives 0 instead of an unsigned wrap-around.
std::size_t bytes_left(const MVEFILE &movie)
{
	return movie.next_segment < movie.cur_chunk.size() ? movie.cur_chunk.size() - movie.next_segment : 0;
}

} // namespace

void mve_set_read(mve_cb_Read read)
{
	mve_read = read;
}

std::unique_ptr<MVEFILE> mvefile_open(void *stream)
{
	auto movie = std::make_unique<MVEFILE>();
	movie->stream = stream;
	if (!header_matches(*movie))
		return nullptr;
	mvefile_fetch_next_chunk(*movie);
	return movie;
}

// The length sits in the first two of the four header bytes. A length of 0 is a success with an
// empty chunk; a failed read also leaves the chunk empty but returns 0. Pointers from
// mvefile_get_next_segment do not outlive this call.
int mvefile_fetch_next_chunk(MVEFILE &movie)
{
	movie.cur_chunk.clear();
	movie.next_segment = 0;
	unsigned char h[4];
	if (!read_bytes(movie, h, sizeof(h)))
		return 0;
	const unsigned length = le16(h);
	movie.cur_chunk.resize(length);
	if (length && !read_bytes(movie, movie.cur_chunk.data(), length))
	{
		movie.cur_chunk.clear();
		return 0;
	}
	return 1;
}

// The size leaves out the four-byte segment header. With fewer than four bytes left the result is
// -1, which the play loop takes as the end of the chunk.
int mvefile_get_next_segment_size(const MVEFILE &movie)
{
	if (bytes_left(movie) < 4)
		return -1;
	return le16(movie.cur_chunk.data() + movie.next_segment);
}

unsigned char mvefile_get_next_segment_major(const MVEFILE &movie)
{
	if (bytes_left(movie) < 4)
		return 0xff;
	return movie.cur_chunk[movie.next_segment + 2];
}

unsigned char mvefile_get_next_segment_minor(const MVEFILE &movie)
{
	if (bytes_left(movie) < 4)
		return 0xff;
	return movie.cur_chunk[movie.next_segment + 3];
}

const unsigned char *mvefile_get_next_segment(const MVEFILE &movie)
{
	if (bytes_left(movie) < 4)
		return nullptr;
	return movie.cur_chunk.data() + movie.next_segment + 4;
}

void mvefile_advance_segment(MVEFILE &movie)
{
	const int size = mvefile_get_next_segment_size(movie);
	if (size < 0)
		return;
	movie.next_segment += 4 + static_cast<std::size_t>(size);
}

void MVESTREAM_deleter_t::operator()(MVESTREAM *p) const
{
	delete p;
}

MVESTREAM_ptr_t mve_open(void *stream)
{
	auto movie = mvefile_open(stream);
	if (!movie)
		return nullptr;
	MVESTREAM_ptr_t s{new MVESTREAM};
	s->movie = std::move(movie);
	return s;
}

// Does not seek: the caller must have put the stream back at the header. Handlers and context stay
// set.
void mve_reset(MVESTREAM &movie)
{
	MVEFILE &f = *movie.movie;
	f.cur_chunk.clear();
	f.next_segment = 0;
	if (!header_matches(f))
	{
		// Not a movie any more: nothing more is read from this input.
		f.stream = nullptr;
		return;
	}
	mvefile_fetch_next_chunk(f);
}

void mve_set_handler(MVESTREAM &movie, unsigned major, MVESEGMENTHANDLER handler)
{
	if (major < MVE_OPCODE_COUNT)
		movie.handlers[major] = handler;
}

void mve_set_handler_context(MVESTREAM &movie, void *context)
{
	movie.context = context;
}

// Plays the rest of the loaded chunk, then loads the next, so 0 can also mean that the last chunk
// has just been played. When a handler returns 0, next_segment stays put and another call meets
// the same segment again.
int mve_play_next_chunk(MVESTREAM &movie)
{
	MVEFILE &f = *movie.movie;
	for (;;)
	{
		const int size = mvefile_get_next_segment_size(f);
		if (size < 0)
			break;
		const unsigned char major = mvefile_get_next_segment_major(f);
		if (major == 0xff)
			break;
		// A size of 0 or more means that four header bytes are there, so the subtraction cannot
		// wrap.
		if (static_cast<std::size_t>(size) > bytes_left(f) - 4)
		{
			con_printf(CON_URGENT, "Movie: segment of %d bytes (opcode %u) runs past its chunk (%zu bytes left)", size, major, bytes_left(f) - 4);
			return 0;
		}
		if (major < MVE_OPCODE_COUNT && movie.handlers[major])
		{
			const unsigned char minor = mvefile_get_next_segment_minor(f);
			if (!movie.handlers[major](major, minor, mvefile_get_next_segment(f), size, movie.context))
				return 0;
		}
		mvefile_advance_segment(f);
	}
	return mvefile_fetch_next_chunk(f);
}

} // namespace vks
