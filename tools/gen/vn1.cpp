#include "gen-vn1.h"
#include "gen-hud.h"

#include "gen-palette.h"
#include "gen-pof.h"
#include "gen-text.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace vkgen {

namespace {

constexpr std::array<int, 16> adpcm_index_step = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
constexpr std::array<int, 89> adpcm_steps = {
	7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45, 50, 55, 60, 66, 73, 80, 88, 97, 107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371, 408, 449, 494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066, 2272, 2499, 2749, 3024, 3327, 3660, 4026, 4428, 4871, 5358, 5894, 6484, 7132, 7845, 8630, 9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// The encoder tracks the value the decoder will compute.
struct adpcm_encoder
{
	int value = 0, index = 0;
	unsigned encode(uint8_t sample)
	{
		const int target = (static_cast<int>(sample) - 128) * 256;
		const int step = adpcm_steps[static_cast<std::size_t>(index)];
		int diff = target - value;
		unsigned code = 0;
		if (diff < 0)
		{
			code = 8;
			diff = -diff;
		}
		if (diff >= step)
		{
			code |= 4;
			diff -= step;
		}
		if (diff >= step / 2)
		{
			code |= 2;
			diff -= step / 2;
		}
		if (diff >= step / 4)
			code |= 1;
		int delta = step >> 3;
		if (code & 4)
			delta += step;
		if (code & 2)
			delta += step >> 1;
		if (code & 1)
			delta += step >> 2;
		value = std::clamp(code & 8 ? value - delta : value + delta, -32768, 32767);
		index = std::clamp(index + adpcm_index_step[code], 0, 88);
		return code;
	}
};

uint16_t index_of(const std::vector<pig_bitmap> &v, const std::string &name)
{
	for (std::size_t i = 0; i < v.size(); ++i)
	{
		const std::string n = v[i].frame < 0 ? v[i].name : v[i].name + "#" + std::to_string(v[i].frame);
		if (n == name)
			return static_cast<uint16_t>(i + 1);
	}
	throw std::invalid_argument("vkgen: no game-1 sample bitmap " + name);
}

// Robot types, weapons and so on of the sample; the text table below names
// the same.
constexpr int32_t F1 = 0x10000;
// The powerup kinds of the game-1 tables (its MAX_POWERUP_TYPES).
constexpr unsigned vn1_powerup_kinds = 29;

} // namespace

bytes adpcm_encode(const bytes &samples)
{
	adpcm_encoder e;
	bytes out;
	for (std::size_t i = 0; i < samples.size(); i += 2)
	{
		const unsigned lo = e.encode(samples[i]);
		const unsigned hi = e.encode(i + 1 < samples.size() ? samples[i + 1] : 128);
		out.push_back(static_cast<uint8_t>(lo | hi << 4));
	}
	return out;
}

bytes vn1_pig_file(const vn1_pig &p)
{
	writer w, dir, data;
	dir.le32(static_cast<uint32_t>(p.bitmaps.size())).le32(static_cast<uint32_t>(p.sounds.size()));
	for (const auto &b : p.bitmaps)
	{
		dir.raw(pig_bitmap_header(b, static_cast<uint32_t>(data.size()), true));
		data.raw(pig_bitmap_data(b));
	}
	for (const auto &s : p.sounds)
	{
		const bytes stored = p.compressed_sounds ? adpcm_encode(s.samples) : s.samples;
		dir.fixed_string(s.name, 8).le32(static_cast<uint32_t>(s.samples.size())).le32(static_cast<uint32_t>(stored.size())).le32(static_cast<uint32_t>(data.size()));
		data.raw(stored);
	}
	if (p.with_tables)
		w.le32(static_cast<uint32_t>(4 + p.tables.size())).raw(p.tables);
	w.raw(dir.data).raw(data.data);
	if (p.pad_to && w.size() > p.pad_to)
		throw std::length_error("vkgen: the game-1 archive is longer than its padded length");
	if (w.size() < p.pad_to)
		w.fill(p.pad_to - w.size(), 0);
	return w.data;
}

void write_vn1_tmap_info(writer &w, const vn1_tmap_info &t)
{
	w.fixed_string(t.filename, 13).u8(t.flags).s32(t.lighting).s32(t.damage).s32(t.eclip_num);
}

void write_vn1_robot(writer &w, const ham_robot &r)
{
	w.s32(r.model_num).s32(r.n_guns);
	for (const auto &g : r.gun_points)
		write_vec(w, g);
	for (auto s : r.gun_submodels)
		w.u8(s);
	w.s16(r.exp1_vclip_num).s16(r.exp1_sound_num).s16(r.exp2_vclip_num).s16(r.exp2_sound_num).s16(r.weapon_type);
	w.u8(static_cast<uint8_t>(r.contains_id)).u8(static_cast<uint8_t>(r.contains_count)).u8(static_cast<uint8_t>(r.contains_prob)).u8(static_cast<uint8_t>(r.contains_type));
	w.s32(r.score_value).s32(r.lighting).s32(r.strength).s32(r.mass).s32(r.drag);
	for (const auto *a : {&r.field_of_view, &r.firing_wait, &r.turn_time})
		write_s32s(w, *a);
	w.fill(40, 0); // fire power and shields: not read
	write_s32s(w, r.max_speed);
	write_s32s(w, r.circle_distance);
	for (auto v : r.rapidfire_count)
		w.u8(static_cast<uint8_t>(v));
	for (auto v : r.evade_speed)
		w.u8(static_cast<uint8_t>(v));
	w.u8(static_cast<uint8_t>(r.cloak_type)).u8(static_cast<uint8_t>(r.attack_type)).u8(static_cast<uint8_t>(r.boss_flag)).u8(r.see_sound).u8(r.attack_sound).u8(r.claw_sound);
	for (const auto &gun : r.anim_states)
		for (const auto &jl : gun)
			w.s16(jl.n_joints).s16(jl.offset);
	w.s32(r.always_0xabcd);
}

void write_vn1_weapon(writer &w, const ham_weapon &x)
{
	w.u8(static_cast<uint8_t>(x.render_type)).u8(static_cast<uint8_t>(x.model_num)).u8(static_cast<uint8_t>(x.model_num_inner)).u8(static_cast<uint8_t>(x.persistent));
	w.u8(static_cast<uint8_t>(x.flash_vclip)).s16(x.flash_sound).u8(static_cast<uint8_t>(x.robot_hit_vclip)).s16(x.robot_hit_sound);
	w.u8(static_cast<uint8_t>(x.wall_hit_vclip)).s16(x.wall_hit_sound).u8(static_cast<uint8_t>(x.fire_count)).u8(static_cast<uint8_t>(x.ammo_usage));
	w.u8(static_cast<uint8_t>(x.weapon_vclip)).u8(static_cast<uint8_t>(x.destroyable)).u8(static_cast<uint8_t>(x.matter)).u8(static_cast<uint8_t>(x.bounce)).u8(static_cast<uint8_t>(x.homing_flag)).fill(3, 0);
	w.s32(x.energy_usage).s32(x.fire_wait).le16(x.bitmap).s32(x.blob_size).s32(x.flash_size).s32(x.impact_size);
	write_s32s(w, x.strength);
	write_s32s(w, x.speed);
	w.s32(x.mass).s32(x.drag).s32(x.thrust).s32(x.po_len_to_width_ratio).s32(x.light).s32(x.lifetime).s32(x.damage_radius).le16(x.picture);
}

std::vector<pig_bitmap> vn1_sample_bitmaps()
{
	auto v = sample_pig_bitmaps();
	// This archive's sizes stop at 511 x 255: the high-resolution cockpit
	// pictures stay out.
	std::erase_if(v, [](const pig_bitmap &b)
	              { return b.w > 511 || b.h > 255; });
	const palette6 pal = sample_palette();
	const uint8_t grey = palette_nearest(pal, 32, 32, 32);
	const uint8_t red = palette_nearest(pal, 63, 0, 0);
	// The exit frame's textures.
	v.push_back(pig_solid("steel1", 64, 64, grey, red));
	v.push_back(pig_solid("rbot061", 64, 64, red, grey));
	v.push_back(pig_solid("rbot062", 64, 64, red, red));
	v.push_back(pig_solid("rbot063", 64, 64, grey, grey));
	return v;
}

std::vector<std::string> vn1_sample_picture_clips()
{
	return {"pwrnrg", "pwrshd", "pwrkyb", "pwrkyr", "pwrkyg", "pwrmsl", "hostage"};
}

// The sample's tables, as the text table below builds them:
// textures 0-3 rock, metal, floor, sign; 4 the monitor (effect 0); 5-7 the
// door frames (door animation 0); 8-11 the sides of the exit, the reactor
// room, the robot maker and the energy centre. Clips 0 explosion, 1 laser,
// 2 powerup, 3-9 the pictures of energy, shield, the blue, red and gold
// keys, the concussion missile and the hostage (as game 2's sample has
// them).
// Sound numbers 0-4 are the archive's sounds 1-5. Robot 0 on model 0 (the
// heavy robot); models 1 the reactor, 2 and 3 the exit (whole, destroyed),
// 4 the ship; robot 1, the fleeing robot, on model 5 (the thief's shape)
// and robot 2, the boss, on model 6; model 7 the laser bolt (the text
// table's weapon comes last so that its model does too).
// Object bitmaps: 0 robot, 1 reactor, 2-4 and 5-7 the exit's, 8 and 9 the
// ship's (9 for the multiplayer colours), 10 the fleeing robot's, 11 the
// boss's.
bytes vn1_sample_tables()
{
	const auto bms = vn1_sample_bitmaps();
	auto bi = [&bms](const std::string &n) { return index_of(bms, n); };
	writer w;
	const std::vector<std::string> tex = {"rock01", "metal01", "floor01", "sign01", "monitor#0", "door01#0", "door01#1", "door01#2", "exit01", "ctrl01", "mkr01", "fuel01"};
	w.s32(static_cast<int32_t>(tex.size()));
	for (std::size_t i = 0; i < 800; ++i)
		w.le16(i < tex.size() ? bi(tex[i]) : 0);
	for (std::size_t i = 0; i < 800; ++i)
	{
		vn1_tmap_info t;
		if (i < tex.size())
			t.filename = i == 4 ? "monitor" : tex[i];
		if (i == 1)
			t.lighting = F1 / 2;
		if (i == 8 || i == 9)
			t.lighting = F1 / 4;
		if (i == 4)
			t.eclip_num = 0;
		write_vn1_tmap_info(w, t);
	}
	auto sound_maps = [&w]() {
		for (unsigned i = 0; i < 250; ++i)
			w.u8(i < 5 ? static_cast<uint8_t>(i + 1) : 255);
		for (unsigned i = 0; i < 250; ++i)
			w.u8(i < 5 ? static_cast<uint8_t>(i) : 255);
	};
	sound_maps();
	auto clip = [&bi](const std::string &name, int frames, int32_t time, int16_t sound, int32_t light) {
		ham_vclip c;
		c.num_frames = frames;
		c.play_time = time;
		c.frame_time = time / frames;
		c.sound_num = sound;
		c.light_value = light;
		for (int f = 0; f < frames; ++f)
			c.frames[static_cast<std::size_t>(f)] = bi(name + "#" + std::to_string(f));
		return c;
	};
	const auto pictures = vn1_sample_picture_clips();
	w.s32(static_cast<int32_t>(3 + pictures.size()));
	for (unsigned i = 0; i < 70; ++i)
	{
		ham_vclip c;
		if (i == 0)
			c = clip("expl01", 4, F1, 1, 0);
		else if (i == 1)
			c = clip("laser", 1, F1, -1, 0);
		else if (i == 2)
			c = clip("pwr01", 1, F1, -1, 0);
		else if (i < 3 + pictures.size())
			c = clip(pictures[i - 3], 1, F1, -1, 0);
		write_vclip(w, c);
	}
	w.s32(1);
	for (unsigned i = 0; i < 60; ++i)
	{
		ham_eclip e;
		if (i == 0)
		{
			e.vc = clip("monitor", 2, 2 * F1, -1, F1 / 2);
			e.changing_wall_texture = 4;
		}
		write_eclip(w, e);
	}
	w.s32(1);
	for (unsigned i = 0; i < 30; ++i)
	{
		ham_wclip c;
		if (i == 0)
		{
			c.num_frames = 3;
			c.frames = {5, 6, 7};
			c.open_sound = c.close_sound = 2;
			c.filename = "door01";
		}
		else if (i == 1)
		{
			// The blastable wall, which explodes when blasted.
			c.num_frames = 3;
			c.frames = {5, 6, 7};
			c.flags = 2 | 1;
			c.filename = "blast01";
		}
		write_wclip(w, c, 20);
	}
	w.s32(3);
	for (unsigned i = 0; i < 30; ++i)
	{
		ham_robot r;
		if (i < 3)
		{
			r.model_num = 0;
			r.n_guns = 2;
			r.gun_points[0] = r.gun_points[1] = {0, 0, F1};
			r.gun_submodels[0] = 1;
			r.gun_submodels[1] = 2;
			r.exp1_vclip_num = 0;
			r.score_value = 100;
			r.strength = 20 * F1;
			r.field_of_view.fill(0);
			r.firing_wait.fill(F1);
			// A second to turn round to a ship it sees.
			r.turn_time.fill(F1);
			r.max_speed.fill(20 * F1);
		}
		// Robot 1, the first level's fleeing robot: robot 0 on its own copy
		// of the model, tough enough to live through the ship's first hits.
		if (i == 1)
		{
			r.model_num = 5;
			r.strength = 100 * F1;
		}
		if (i == 2)
		{
			// Robot 2, the second level's boss, on its own copy of the
			// robot model: it cloaks and teleports.
			r.model_num = 6;
			r.boss_flag = 1;
			r.score_value = 5000;
			r.strength = 200 * F1;
		}
		write_vn1_robot(w, r);
	}
	w.s32(0);
	for (unsigned i = 0; i < 600; ++i)
		write_joint(w, {});
	w.s32(1);
	for (unsigned i = 0; i < 30; ++i)
	{
		ham_weapon x;
		x.render_type = 3;
		x.weapon_vclip = 1;
		x.model_num = x.model_num_inner = -1;
		// The ship's lasers (0 to 3) and the robots' (5) fly as the bolt
		// model, sized as the clip was: the bolt's radius of 1 over a
		// length-to-width ratio of 1.
		if (i <= 3 || i == 5)
		{
			x.render_type = 2;
			x.model_num = 7;
			x.po_len_to_width_ratio = F1;
		}
		x.flash_sound = 0;
		x.strength.fill(10 * F1);
		x.speed.fill(100 * F1);
		// The homing missile and the smart missile's children home.
		x.homing_flag = i == 15 || i == 19;
		write_vn1_weapon(w, x);
	}
	// Every powerup kind the program knows, as the text table lists them.
	w.s32(static_cast<int32_t>(vn1_powerup_kinds));
	for (unsigned i = 0; i < vn1_powerup_kinds; ++i)
	{
		ham_powerup p;
		p.vclip_num = sample_powerup_clip(i);
		p.hit_sound = 3;
		p.light = F1 / 3;
		write_powerup(w, p);
	}
	std::vector<ham_model> models = {ham_model_of(sample_robot_model(1), 1, 0), ham_model_of(sample_reactor_model(1), 1, 1), ham_model_of(sample_exit_model(false), 3, 2), ham_model_of(sample_exit_model(true), 3, 5), ham_model_of(sample_ship_model(1), 1, 8), ham_model_of(sample_thief_model(1), 1, 10), ham_model_of(sample_boss_model(4 * F1, 1), 1, 11), ham_model_of(sample_bolt_model(1), 0, 12)};
	w.s32(static_cast<int32_t>(models.size()));
	for (const auto &m : models)
		write_polymodel_header(w, m);
	for (const auto &m : models)
		w.raw(m.data);
	const auto gauges = sample_gauge_names(false);
	for (unsigned i = 0; i < 80; ++i)
		w.le16(i < gauges.size() ? bi(gauges[i]) : 0);
	for (unsigned i = 0; i < 85; ++i)
		w.s32(-1);
	for (unsigned i = 0; i < 85; ++i)
		w.s32(i == 2 ? 3 : -1);
	const std::vector<std::string> obj = {"rbot001", "reactor", "steel1", "rbot061", "rbot062", "steel1", "rbot061", "rbot063", "ship01", "ship01", "rbot001", "rbot001"};
	for (unsigned i = 0; i < 210; ++i)
		w.le16(i < obj.size() ? bi(obj[i]) : 0);
	for (unsigned i = 0; i < 210; ++i)
		w.s16(static_cast<int16_t>(i < obj.size() ? i : 0));
	ham_player_ship ship;
	ship.model_num = 4;
	ship.expl_vclip_num = 0;
	ship.drag = 0x1000; // as game 2's sample ship
	ship.gun_points[0] = {2 * F1, 0, 4 * F1};
	ship.gun_points[1] = {-2 * F1, 0, 4 * F1};
	write_player_ship(w, ship);
	w.s32(3);
	const char *const cockpits[] = {"cockpit", "rearview", "status"};
	for (unsigned i = 0; i < 4; ++i)
		w.le16(i < 3 ? bi(cockpits[i]) : 0);
	sound_maps();
	// Object kinds: the ship, robot 0, every powerup, hostage 0, the
	// reactor, the exit (by model), robots 1 and 2.
	std::vector<std::array<int32_t, 3>> types = {{5, 0, 0}, {1, 0, 0}};
	for (unsigned i = 0; i < vn1_powerup_kinds; ++i)
		types.push_back({3, static_cast<int32_t>(i), 0});
	types.insert(types.end(), {{2, 0, 0}, {4, 1, 200 * F1}, {7, 2, 0}, {1, 1, 0}, {1, 2, 0}});
	w.s32(static_cast<int32_t>(types.size()));
	for (unsigned i = 0; i < 100; ++i)
		w.u8(i < types.size() ? static_cast<uint8_t>(types[i][0]) : 0);
	for (unsigned i = 0; i < 100; ++i)
		w.u8(i < types.size() ? static_cast<uint8_t>(types[i][1]) : 0);
	for (unsigned i = 0; i < 100; ++i)
		w.s32(i < types.size() ? types[i][2] : 0);
	w.s32(9);
	// The reactor's gun, as its model file has it.
	w.s32(1);
	for (unsigned g = 0; g < 4; ++g)
		write_vec(w, g == 0 ? vec3{0, 0, 3 * F1} : vec3{});
	for (unsigned g = 0; g < 4; ++g)
		write_vec(w, g == 0 ? vec3{0, 0, F1} : vec3{});
	w.s32(2).s32(3);
	return w.data;
}

std::vector<std::string> vn1_sample_tbl_lines(bool pc_shareware)
{
	auto sound = [pc_shareware](int n, int alt, const char *file) {
		return "$SOUND " + std::to_string(n) + (pc_shareware ? "" : " " + std::to_string(alt)) + " " + file;
	};
	std::vector<std::string> lines = {
	    "; The sample's tables.",
	    "$COCKPIT",
	    "cockpit.bbm",
	    "rearview.bbm",
	    "status.bbm",
	    "$GAUGES",
	};
	// The gauges, ten to a line.
	const auto gauges = sample_gauge_names(false);
	for (std::size_t i = 0; i < gauges.size(); i += 10)
	{
		std::string line;
		for (std::size_t k = i; k < gauges.size() && k < i + 10; ++k)
			line += (line.empty() ? "" : " ") + gauges[k] + ".bbm";
		lines.push_back(line);
	}
	const std::vector<std::string> rest = {
	    "$TEXTURES",
	    "rock01.bbm",
	    "metal01.bbm lighting=0.5",
	    "floor01.bbm",
	    "sign01.bbm superx=254",
	    "$ECLIP clip_num=0 time=2.0 abm_flag=1 vlighting=0.5 monitor.abm",
	    "$WCLIP clip_num=0 time=1.0 abm_flag=1 open_sound=2 close_sound=2 door01.abm",
	    "$TEXTURES",
	    "exit01.bbm lighting=0.25",
	    "ctrl01.bbm lighting=0.25",
	    "mkr01.bbm",
	    "fuel01.bbm",
	    "$VCLIP clip_num=0 time=1.0 abm_flag=1 sound_num=1 expl01.abm",
	    "$VCLIP clip_num=1 time=1.0 abm_flag=1 sound_num=-1 laser.abm",
	    "$VCLIP clip_num=2 time=1.0 abm_flag=1 pwr01.abm",
	    "$VCLIP clip_num=3 time=1.0 abm_flag=1 pwrnrg.abm",
	    "$VCLIP clip_num=4 time=1.0 abm_flag=1 pwrshd.abm",
	    "$VCLIP clip_num=5 time=1.0 abm_flag=1 pwrkyb.abm",
	    "$VCLIP clip_num=6 time=1.0 abm_flag=1 pwrkyr.abm",
	    "$VCLIP clip_num=7 time=1.0 abm_flag=1 pwrkyg.abm",
	    "$VCLIP clip_num=8 time=1.0 abm_flag=1 pwrmsl.abm",
	    "$VCLIP clip_num=9 time=1.0 abm_flag=1 hostage.abm",
	    sound(0, 0, "laser.raw"),
	    sound(1, 1, "explode.raw"),
	    sound(2, 2, "door.raw"),
	    sound(3, 3, "pickup.raw"),
	    sound(4, 4, "robot.raw"),
	    "$ROBOT robot.pof rbot001.bbm exp1_vclip=0 score_value=100 \\",
	    "\tstrength=20 mass=4.0 drag=0.5 name=Sample",
	    "$ROBOT_AI 0 90 90 90 90 90  1 1 1 1 1  0 0 0 0 0  1 1 1 1 1  0 0 0 0 0  0 0 0 0 0  20 20 20 20 20  0 0 0 0 0  0 0 0 0 0",
	    "$POWERUPS",
	    "$HOSTAGE vclip_num=9",
	    "$OBJECT reactor.pof reactor.bbm type=controlcen strength=200.0",
	    "$OBJECT exit01.pof steel1.bbm rbot061.bbm rbot062.bbm dead_pof=exit01d.pof steel1.bbm rbot061.bbm rbot063.bbm type=exit",
	    "$PLAYER_SHIP model=ship.pof ship01.bbm mass=4.0 drag=0.5 expl_vclip_num=0 multi_textures ship01.bbm",
	    "$ROBOT fleeing.pof rbot001.bbm exp1_vclip=0 score_value=100 \\",
	    "\tstrength=100 mass=4.0 drag=0.5 name=Fleeing",
	    "$ROBOT_AI 1 90 90 90 90 90  1 1 1 1 1  0 0 0 0 0  1 1 1 1 1  0 0 0 0 0  0 0 0 0 0  20 20 20 20 20  0 0 0 0 0  0 0 0 0 0",
	    "$ROBOT boss.pof rbot001.bbm exp1_vclip=0 score_value=5000 \\",
	    "\tstrength=200 mass=4.0 drag=0.5 boss=1 name=Boss",
	    "$ROBOT_AI 2 90 90 90 90 90  1 1 1 1 1  0 0 0 0 0  1 1 1 1 1  0 0 0 0 0  0 0 0 0 0  20 20 20 20 20  0 0 0 0 0  0 0 0 0 0",
	    "$WEAPON weapon_vclip=1 weapon_pof=bolt.pof lw_ratio=1.0 flash_sound=0 strength=10 10 10 10 10 speed=100 100 100 100 100",
	};
	lines.insert(lines.end(), rest.begin(), rest.end());
	// Every powerup kind the program knows, each shown by its picture's
	// clip: the level's energy, shields, keys and missiles keep their
	// kinds.
	const auto at = std::find(lines.begin(), lines.end(), "$POWERUPS");
	std::vector<std::string> powerups;
	for (unsigned i = 0; i < vn1_powerup_kinds; ++i)
		powerups.push_back("$POWERUP name=Powerup" + std::to_string(i) + " vclip_num=" + std::to_string(sample_powerup_clip(i)) + " hit_sound=3 size=3.0");
	lines.insert(lines.erase(at), powerups.begin(), powerups.end());
	return lines;
}

std::vector<hog_entry> vn1_sample_model_files()
{
	std::vector<hog_entry> v = {
	    {"robot.pof", pof_file(sample_robot_model(1))},
	    {"reactor.pof", pof_file(sample_reactor_model(1))},
	    {"ship.pof", pof_file(sample_ship_model(1))},
	    {"fleeing.pof", pof_file(sample_thief_model(1))},
	    {"boss.pof", pof_file(sample_boss_model(4 * F1, 1))},
	    {"bolt.pof", pof_file(sample_bolt_model(1))},
	    {"exit01.pof", pof_file(sample_exit_model(false))},
	    {"exit01d.pof", pof_file(sample_exit_model(true))},
	};
	return v;
}

bytes vn1_hx1_file(const hxm_tables &t)
{
	if (!t.obj_bitmap_ptrs.empty())
		throw std::invalid_argument("vkgen: the robot data of a game-1 level has no object-bitmap pointers");
	bytes b = hxm_file(t);
	// The empty pointer list's count.
	b.resize(b.size() - 4);
	return b;
}

hxm_tables vn1_sample_hx1_tables()
{
	ham_robot r;
	r.model_num = 0;
	r.n_guns = 2;
	r.gun_points[0] = r.gun_points[1] = {0, 0, F1};
	r.gun_submodels[0] = 1;
	r.gun_submodels[1] = 2;
	r.exp1_vclip_num = 0;
	r.weapon_type = 0;
	r.score_value = 300;
	r.strength = 30 * F1;
	r.firing_wait.fill(F1 / 2);
	r.max_speed.fill(25 * F1);
	hxm_tables t;
	t.robots = {{0, r}};
	t.joints = {{0, {1, 0x1000, 0, 0}}};
	t.models = {{0, ham_model_of(sample_robot_model(1), 1, 0)}};
	t.obj_bitmaps = {{0, index_of(vn1_sample_bitmaps(), "rbot061")}};
	return t;
}

std::vector<hog_entry> vn1_sample_data_files(vn1_form form)
{
	vn1_pig p;
	p.bitmaps = vn1_sample_bitmaps();
	p.sounds = sample_sounds();
	std::vector<hog_entry> v;
	if (form == vn1_form::table_block)
	{
		p.tables = vn1_sample_tables();
		p.pad_to = vn1_registered_pig_size;
	}
	else
	{
		p.with_tables = false;
		p.compressed_sounds = true;
		p.pad_to = vn1_shareware_pig_size;
		v.push_back({"BITMAPS.TBL", text_file(vn1_sample_tbl_lines(true), false)});
		for (auto &m : vn1_sample_model_files())
			v.push_back(std::move(m));
	}
	v.insert(v.begin(), hog_entry{"vornask.pig", vn1_pig_file(p)});
	v.push_back({"level02.hx1", vn1_hx1_file(vn1_sample_hx1_tables())});
	return v;
}

} // namespace vkgen
