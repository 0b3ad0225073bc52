/*
 * The pilot's statistics file ("NAME.eff"): two plain counts and a key line
 * with each count encoded twice.
 */
#include "plyrstats.h"

#include "physfsx-atomic.h"
#include "physfsx.h"
#include "playsave.h"
#include "playsave-local.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vks
{

const char effcode1[18] = "Sorvale-kills-one";
const char effcode2[18] = "Sorvale-kills-two";
const char effcode3[18] = "Sorvale-death-one";
const char effcode4[18] = "Sorvale-death-two";

namespace
{

// The statistics file is a few short lines; more is not read.
constexpr std::size_t STATS_FILE_MAX = 1024;
constexpr std::size_t STATS_LINE_MAX = 255;

// The next line of text from pos: at most STATS_LINE_MAX characters, the
// line end left out. False at the end of the text.
bool next_line(const char *text, std::size_t size, std::size_t &pos, std::string &line)
{
	if (pos >= size)
		return false;
	line.clear();
	while (pos < size && text[pos] != '\n')
	{
		if (line.size() < STATS_LINE_MAX && text[pos] != '\r')
			line.push_back(text[pos]);
		++pos;
	}
	if (pos < size)
		++pos;
	return true;
}

// The line cut at its first ':': the part before it, and whether there was
// one (the rest from after it in rest).
bool split_at_colon(const std::string &line, std::string &before, std::string &rest)
{
	const std::size_t colon = line.find(':');
	before = line.substr(0, colon);
	if (colon == std::string::npos)
	{
		rest.clear();
		return false;
	}
	rest = line.substr(colon + 1);
	return true;
}

} // namespace

std::string encode_stat(int v, const char *key)
{
	const bool negative = v < 0;
	// The magnitude in unsigned arithmetic, which also holds the most
	// negative count.
	const uint32_t m = negative ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
	if (m == 0)
		return "A";
	unsigned n = 1;
	while (n < 4 && (m >> (8 * n)) != 0)
		++n;
	std::string out(1, static_cast<char>((negative ? 97 : 65) + n));
	const unsigned s = negative ? 1 : 0;
	for (unsigned j = 0; j < n; ++j)
	{
		const uint8_t c = static_cast<uint8_t>(((m >> (8 * j)) & 0xff) ^ static_cast<uint8_t>(key[s + j]));
		out.push_back(static_cast<char>((c & 15) + 33));
		out.push_back(static_cast<char>((c >> 4) + 33));
	}
	return out;
}

const char *decode_stat(const char *text, int &value, const char *key)
{
	if (!*text)
		return nullptr;
	const unsigned s = static_cast<uint8_t>(text[0]) >= 97 ? 1 : 0;
	uint32_t v = 0;
	const char *p = text + 1;
	bool ended = false;
	for (unsigned i = 0;; ++i, p += 2)
	{
		if (!*p)
		{
			ended = true;
			break;
		}
		if (*p == ' ' || !p[1])
			break;
		// Bytes beyond the fourth add nothing; the key is not read past them.
		if (i < 4)
		{
			const uint8_t byte = static_cast<uint8_t>(((static_cast<uint8_t>(p[0]) - 33) + 16 * (static_cast<uint8_t>(p[1]) - 33)) & 0xff);
			v += static_cast<uint32_t>(static_cast<uint8_t>(byte ^ static_cast<uint8_t>(key[s + i]))) << (8 * i);
		}
	}
	value = static_cast<int>(s ? 0u - v : v);
	return ended ? nullptr : p;
}

std::string plyr_stats_text(int kills, int deaths)
{
	std::string out = "kills:" + std::to_string(kills) + "\n";
	out += "deaths:" + std::to_string(deaths) + "\n";
	const std::string k1 = encode_stat(kills, effcode1), k2 = encode_stat(kills, effcode2);
	const std::string d1 = encode_stat(deaths, effcode3), d2 = encode_stat(deaths, effcode4);
	// Both copies of a value share their lead character.
	out += "key:01 " + k1 + " " + k2 + " " + d1 + " " + d2 + "\n";
	return out;
}

void plyr_stats_parse(const char *text, std::size_t size, int &kills, int &deaths)
{
	kills = deaths = 0;
	int x1 = -1, y1 = -1, x2 = 0, y2 = 0;
	std::size_t pos = 0;
	std::string line, before, rest;
	if (next_line(text, size, pos, line) && split_at_colon(line, before, rest) && before == "kills")
		kills = static_cast<int>(std::strtol(rest.c_str(), nullptr, 10));
	if (next_line(text, size, pos, line) && split_at_colon(line, before, rest) && before == "deaths")
		deaths = static_cast<int>(std::strtol(rest.c_str(), nullptr, 10));
	if (next_line(text, size, pos, line) && split_at_colon(line, before, rest) && before == "key" && rest.size() > 10 && rest.compare(0, 2, "01") == 0)
	{
		const char *p = decode_stat(rest.c_str() + 3, x1, effcode1);
		if (p)
			p = decode_stat(p + 1, x2, effcode2);
		if (p)
			p = decode_stat(p + 1, y1, effcode3);
		if (p)
			decode_stat(p + 1, y2, effcode4);
	}
	if (x1 != x2 || x1 != kills || y1 != y2 || y1 != deaths)
		kills = deaths = 0;
}

void plyr_read_stats_v(int &kills, int &deaths)
{
	kills = deaths = 0;
	std::array<char, 32> name;
	if (!pilot_file_name(name, "eff"))
		return;
	RAIIPHYSFS_File f = PHYSFSX_openReadBuffered(name.data());
	if (!f)
		return;
	std::vector<char> text(STATS_FILE_MAX);
	const PHYSFS_sint64 got = PHYSFS_readBytes(f.get(), text.data(), text.size());
	if (got <= 0)
		return;
	plyr_stats_parse(text.data(), static_cast<std::size_t>(got), kills, deaths);
}

void plyr_read_stats()
{
	plyr_read_stats_v(PlayerCfg.NetlifeKills, PlayerCfg.NetlifeKilled);
}

void plyr_save_stats()
{
	std::array<char, 32> name;
	if (!pilot_file_name(name, "eff"))
		return;
	const std::string text = plyr_stats_text(PlayerCfg.NetlifeKills, PlayerCfg.NetlifeKilled);
	PHYSFSX_atomic_file f(name.data());
	f.write(text.data(), text.size());
	f.commit();
}

} // namespace vks
