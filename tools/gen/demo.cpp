/*
 * Writes a whole demo recording into memory without running a game. demo_file takes the ship and
 * walls from the sample level and emits every section through demo_out, whose writer holds the
 * bytes so far. The order of the writes is the layout, so moving one shifts all that follows. The
 * distances between frames and the tail's length come from the writer's size and follow such
 * changes.
 */
#include "gen-demo.h"

#include "gen-level.h"

#include <cstring>

namespace vkgen
{

namespace
{

// A writer in the demo's byte order.
struct demo_out
{
	writer w;
	bool be;
	void u8(uint8_t v) { w.u8(v); }
	// Keeps the low 16 bits: negatives come out in two's complement and larger values wrap.
	void s16(int32_t v) { be ? w.be16(static_cast<uint16_t>(v)) : w.le16(static_cast<uint16_t>(v)); }
	void s32(int32_t v) { be ? w.be32(static_cast<uint32_t>(v)) : w.le32(static_cast<uint32_t>(v)); }
	void vec(const vec3 &v)
	{
		s32(v.x);
		s32(v.y);
		s32(v.z);
	}
	// The count includes the closing zero, so "vn2" is stored as 4, its letters and 0. It has to
	// fit one byte, which limits s to 254 characters.
	void str(const std::string &s)
	{
		u8(static_cast<uint8_t>(s.size() + 1));
		w.text(s);
		u8(0);
	}
	void ammo(unsigned n)
	{
		for (unsigned i = 0; i < n; ++i)
			s16(0);
	}
};

constexpr uint8_t EV_EOF = 0, EV_START_DEMO = 1, EV_START_FRAME = 2, EV_VIEWER = 3, EV_HUD = 14, EV_PALETTE = 16;
constexpr uint8_t EV_RESTORE_COCKPIT = 24, EV_TMAP1 = 26, EV_TMAP2 = 27, EV_NEW_LEVEL = 28, EV_RESTORE_REAR = 31, EV_GUIDED_END = 47;

// Cuts the text into records of three prefix bytes and four text bytes. The closing zero goes in
// before the padding: a 19-character build string becomes 20 bytes, five records.
void build_text(demo_out &o, uint8_t section, const std::string &text)
{
	std::string t = text;
	t.push_back('\0');
	while (t.size() % 4)
		t.push_back('\0');
	for (std::size_t at = 0; at < t.size(); at += 4)
	{
		o.u8(EV_PALETTE);
		o.u8(0x80);
		o.u8(section);
		o.w.raw(t.data() + at, 4);
	}
}

} // namespace

bytes demo_file(game g, const demo_flight &f)
{
	const bool g2 = g == game::vk2;
	const unsigned ammo = g2 ? 10 : 5;
	const level_desc level = sample_level(f.level, g);
	lvl_object ship;
	for (const lvl_object &o : level.objects)
		if (o.type == 4 && o.id == 0)
		{
			ship = o;
			break;
		}
	const vec3 &v0 = level.vertices.at(static_cast<std::size_t>(level.segments.at(static_cast<std::size_t>(ship.segnum)).verts[0]));
	const bool v5 = f.version5 && !g2;
	demo_out o{{}, f.swapped};
	o.u8(EV_START_DEMO);
	o.u8(g2 ? 15 : v5 ? 5
	                  : 13);
	o.u8(g2 ? 3 : v5 ? 1
	                 : 2);
	o.s32(0); // game time
	o.s32(0); // a single-player game
	o.s32(0); // score
	o.ammo(ammo);
	o.ammo(ammo);
	o.u8(0); // laser level
	o.str(g2 ? "vn2" : "vornask");
	if (v5)
		o.u8(0);
	o.u8(100);
	o.u8(100);
	o.s32(0); // powerup flags
	o.u8(0);
	o.u8(0);
	// The build records.
	if (!v5)
	{
		o.u8(EV_PALETTE);
		o.u8(0x80);
		o.w.fill(5, 0);
		build_text(o, 3, g2 ? "VK2-Sorvale v0.58.1" : "VK1-Sorvale v0.58.1");
		o.u8(EV_PALETTE);
		o.w.fill(6, 0);
	}
	o.u8(EV_NEW_LEVEL);
	o.u8(static_cast<uint8_t>(f.level));
	o.u8(static_cast<uint8_t>(f.level));
	const auto wall_side = [&level](const lvl_wall &w) -> const lvl_side &
	{
		return level.segments.at(w.segnum).sides.at(static_cast<std::size_t>(w.sidenum));
	};
	// Game 2 lists every wall after a count, in level order. Game 1 has an event only for each
	// nonzero texture, so it must name the segment and side.
	if (g2)
	{
		o.s32(static_cast<int32_t>(level.walls.size()));
		for (const lvl_wall &w : level.walls)
		{
			o.u8(w.type);
			o.u8(w.flags);
			o.u8(w.state);
			o.s16(wall_side(w).tmap_num);
			o.s16(wall_side(w).tmap_num2);
		}
	}
	else
		for (const lvl_wall &w : level.walls)
			for (const auto &[code, tmap] : {std::pair{EV_TMAP1, wall_side(w).tmap_num}, std::pair{EV_TMAP2, wall_side(w).tmap_num2}})
				if (tmap)
				{
					o.u8(code);
					o.s16(w.segnum);
					o.u8(static_cast<uint8_t>(w.sidenum));
					o.s16(w.segnum);
					o.u8(static_cast<uint8_t>(w.sidenum));
					o.s16(tmap);
				}
	o.u8(EV_RESTORE_COCKPIT);
	o.u8(EV_RESTORE_REAR);
	if (g2)
		o.u8(EV_GUIDED_END);
	std::size_t frame_at = 0;
	for (unsigned n = 0; n < f.frames; ++n)
	{
		const std::size_t at = o.w.size();
		o.u8(EV_START_FRAME);
		// Distance back to the previous frame's start, or to the start of the data for the first
		// frame. A HUD message in frame 0 therefore lengthens the distance stored in frame 1.
		o.s16(static_cast<int32_t>(at - frame_at));
		o.s32(static_cast<int32_t>(n));
		o.s32(3276);
		frame_at = at;
		if (n == 0 && !f.hud.empty())
		{
			o.u8(EV_HUD);
			o.str(f.hud);
		}
		// The ship's view, moving along its forward (z) axis.
		vec3 pos = ship.pos;
		pos.z += static_cast<int32_t>(n) * f.speed;
		o.u8(EV_VIEWER);
		if (g2)
			o.u8(0);
		o.u8(1); // polygon model
		o.u8(4); // the player's ship
		o.u8(0);
		o.u8(0);
		o.s16(1); // signature
		for (int8_t b : {127, 0, 0, 0, 127, 0, 0, 0, 127})
			o.u8(static_cast<uint8_t>(b));
		// Dropping ten bits fits the offset from the segment's first vertex into 16 bits; the
		// default speed of 0x4000 adds 16 per frame.
		o.s16((pos.x - v0.x) >> 10);
		o.s16((pos.y - v0.y) >> 10);
		o.s16((pos.z - v0.z) >> 10);
		o.s16(ship.segnum);
		// Twenty frames a second turn the step into a velocity: 0x4000 gives 327680, stored as 80
		// after the shift.
		const int32_t vz = f.speed * 20;
		o.s16(0);
		o.s16(0);
		o.s16(vz >> 12);
		o.vec(pos); // last position
		o.u8(255);  // never expires
		o.vec({0, 0, vz});
		o.vec({});
		o.s32(-1); // no texture override
	}
	const std::size_t end = o.w.size();
	o.u8(EV_EOF);
	const std::size_t tail = o.w.size();
	o.s16(static_cast<int32_t>(end - frame_at));
	o.s16(0);
	o.s16(0);
	o.s32(0);
	o.u8(100);
	o.u8(100);
	o.s32(0);
	o.u8(0);
	o.u8(0);
	o.ammo(ammo);
	o.ammo(ammo);
	o.u8(0);
	o.s32(0); // score
	// The size is read before this field is written, so it leaves out itself and the two bytes
	// after it: 43 for game 1, 63 for game 2.
	o.s16(static_cast<int32_t>(o.w.size() - tail));
	o.u8(static_cast<uint8_t>(f.level));
	o.u8(0);
	return o.w.data;
}

} // namespace vkgen
