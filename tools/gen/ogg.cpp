// Ogg Vorbis files.
#include "gen-ogg.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <stdexcept>

namespace vkgen
{

namespace
{

// A page only points into the stream's own storage, so both parts are copied out before the next
// call on the stream reuses it.
void append_page(bytes &out, const ogg_page &page)
{
	out.insert(out.end(), page.header, page.header + page.header_len);
	out.insert(out.end(), page.body, page.body + page.body_len);
}

} // namespace

// Encodes a mono square wave that starts at +amplitude and changes sign every half_period samples:
// with 100, samples 0 to 99 are positive, 100 to 199 negative.
bytes ogg_file(uint32_t samples, float amplitude, uint32_t half_period)
{
	constexpr long rate = 44100;
	vorbis_info vi;
	vorbis_info_init(&vi);
	if (vorbis_encode_init_vbr(&vi, 1, rate, 0.1f))
	{
		vorbis_info_clear(&vi);
		throw std::runtime_error("vkgen: the Vorbis encoder refused its settings");
	}
	vorbis_comment vc;
	vorbis_comment_init(&vc);
	vorbis_dsp_state vd;
	vorbis_analysis_init(&vd, &vi);
	vorbis_block vb;
	vorbis_block_init(&vd, &vb);
	ogg_stream_state os;
	// A fixed serial number, so that the same call gives the same bytes.
	ogg_stream_init(&os, 0x5eed);

	bytes out;
	ogg_packet header, comments, codebooks;
	vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
	ogg_stream_packetin(&os, &header);
	ogg_stream_packetin(&os, &comments);
	ogg_stream_packetin(&os, &codebooks);
	ogg_page page;
	// Flushing, unlike pageout, gives up a page that isn't full, so the headers end their page and
	// audio starts on a fresh one, as Vorbis in Ogg requires.
	while (ogg_stream_flush(&os, &page))
		append_page(out, page);

	const uint32_t period = half_period ? half_period : 1;
	constexpr uint32_t chunk = 1024;
	for (uint32_t done = 0;;)
	{
		// 2500 samples go in as 1024, 1024, 452 and a last 0; done never passes samples, so the
		// subtraction can't wrap.
		const uint32_t n = std::min(chunk, samples - done);
		if (n)
		{
			float **buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
			for (uint32_t i = 0; i < n; ++i)
				buffer[0][i] = ((done + i) / period) % 2 ? -amplitude : amplitude;
		}
		// Zero samples mark the end of the stream.
		vorbis_analysis_wrote(&vd, static_cast<int>(n));
		done += n;
		while (vorbis_analysis_blockout(&vd, &vb) == 1)
		{
			vorbis_analysis(&vb, nullptr);
			vorbis_bitrate_addblock(&vb);
			ogg_packet packet;
			while (vorbis_bitrate_flushpacket(&vd, &packet))
			{
				ogg_stream_packetin(&os, &packet);
				while (ogg_stream_pageout(&os, &page))
					append_page(out, page);
			}
		}
		if (!n)
			break;
	}
	while (ogg_stream_flush(&os, &page))
		append_page(out, page);

	// The block goes before the state it was made from, and vi last because that state points to
	// it.
	ogg_stream_clear(&os);
	vorbis_block_clear(&vb);
	vorbis_dsp_clear(&vd);
	vorbis_comment_clear(&vc);
	vorbis_info_clear(&vi);
	return out;
}

} // namespace vkgen
