/*
 * The game text table.
 */
#include "text.h"
#include "cargs.h"
#include "errors.h"
#include "physfsx.h"

#include <cstring>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

std::array<const char *, N_TEXT_STRINGS> Text_string;

namespace
{

// The whole file with its line ends turned into zeros; Text_string points
// into it.
std::unique_ptr<char[]> text;
// The one text that is extended at load time lives in a buffer of its own.
std::unique_ptr<char[]> overwritten_text;

// The key of the encoding of data-file texts.
constexpr uint8_t text_encoding_key = 0xd4;

uint8_t rotate_left(uint8_t v)
{
	return static_cast<uint8_t>((v << 1) | (v >> 7));
}

uint8_t decode_byte(uint8_t v)
{
	return rotate_left(rotate_left(v) ^ text_encoding_key);
}

#if VK_GAME == 1
// The text that gets the two lines about the format conversion key.
constexpr unsigned text_with_conversion_help = 330;
#else
constexpr unsigned text_with_conversion_help = 350;
// Older tables of game 2 have 644 texts; these five complete them.
constexpr unsigned short_table_texts = 644;
constexpr const char *short_table_tail[] = {"Z1", "UN", "P1", "R1", "Y1"};
// The length of the one older table whose joystick texts sit one place lower.
constexpr std::size_t short_table_joystick_length = 14677;
#endif // VK_GAME == 1

constexpr char conversion_help[] = "\n<Ctrl-C> converts format\nIntel <-> PowerPC";

// Turn the escapes of one text into the characters they stand for,
// compacting it in place.
void text_unescape(char *p, unsigned line, const char *filename)
{
	char *out = p;
	for (const char *in = p; *in; ++in)
	{
		if (*in != '\\')
		{
			*out++ = *in;
			continue;
		}
		switch (*++in)
		{
		case 'n':
			*out++ = '\n';
			break;
		case 't':
			*out++ = '\t';
			break;
		case '\\':
			*out++ = '\\';
			break;
		case 0:
			// Printed through %c, the zero would end the message early.
			Error("similar/main/text", __LINE__, __func__, "Unsupported key sequence <\\> on line %d of file <%s>", line, filename);
		default:
			Error("similar/main/text", __LINE__, __func__, "Unsupported key sequence <\\%c> on line %d of file <%s>", *in, line, filename);
		}
	}
	*out = 0;
}

} // namespace

void decode_text_line(char *p)
{
	for (; *p; ++p)
		*p = static_cast<char>(decode_byte(static_cast<uint8_t>(*p)));
}

void decode_text(char *buf, int len)
{
	for (int i = 0; i < len; ++i)
		if (buf[i] != '\n')
			buf[i] = static_cast<char>(decode_byte(static_cast<uint8_t>(buf[i])));
}

void load_text_bytes(std::span<const uint8_t> file, bool encoded, const char *filename)
{
	text = std::make_unique<char[]>(file.size() + 1);
	std::size_t len = 0;
	for (const uint8_t c : file)
		if (encoded || c != '\r')
			text[len++] = static_cast<char>(c);
	text[len] = 0;

	char *const end = text.get() + len;
	char *p = text.get();
	for (unsigned n = 0; n < N_TEXT_STRINGS; ++n)
	{
		char *const eol = static_cast<char *>(std::memchr(p, '\n', end - p));
		if (!eol)
		{
#if VK_GAME == 2
			if (n == short_table_texts)
			{
				if (file.size() == short_table_joystick_length)
				{
					for (unsigned i = 172; i >= 169; --i)
						Text_string[i + 1] = Text_string[i];
					Text_string[169] = "Windows Joystick";
				}
				for (unsigned i = 0; i < std::size(short_table_tail); ++i)
					Text_string[short_table_texts + i] = short_table_tail[i];
				return;
			}
#endif // VK_GAME == 2
			Error("similar/main/text", __LINE__, __func__, "Not enough strings in text file - expecting %d, found %d (<%s>)\n", N_TEXT_STRINGS, n, filename);
		}
		*eol = 0;
		if (encoded)
			decode_text_line(p);
		text_unescape(p, n + 1, filename);
		Text_string[n] = p;
		if (n == text_with_conversion_help)
		{
			const std::size_t l = std::strlen(p);
			overwritten_text = std::make_unique<char[]>(l + sizeof(conversion_help));
			std::memcpy(overwritten_text.get(), p, l);
			std::memcpy(overwritten_text.get() + l, conversion_help, sizeof(conversion_help));
			Text_string[n] = overwritten_text.get();
		}
#if VK_GAME == 1
		if (n == 116 && !strcasecmp(p, "SPREADFIRE"))
			p[6] = 0;
#endif // VK_GAME == 1
		p = eol + 1;
	}
}

namespace
{

// The whole content of an open file.
std::vector<uint8_t> read_whole_file(PHYSFS_File *f)
{
	const PHYSFS_sint64 len = PHYSFS_fileLength(f);
	std::vector<uint8_t> out(len > 0 ? static_cast<std::size_t>(len) : 0);
	const PHYSFS_sint64 got = out.empty() ? 0 : PHYSFS_readBytes(f, out.data(), out.size());
	out.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
	return out;
}

} // namespace

void load_text()
{
	const std::string &alt = CGameArg.DbgAltTex;
	const char *const plain_name = alt.empty() ? "vornask.tex" : alt.c_str();
	if (const RAIIPHYSFS_File f = PHYSFSX_openReadBuffered(plain_name))
	{
		load_text_bytes(read_whole_file(f), false, plain_name);
		return;
	}
	const RAIIPHYSFS_File f = PHYSFSX_openReadBuffered("vornask.txb");
	if (!f)
		Error_puts("similar/main/text", __LINE__, __func__, "Cannot open file VORNASK.TEX or VORNASK.TXB");
	load_text_bytes(read_whole_file(f), true, "vornask.txb");
}
