#include "gen-ham.h"
#include "gen-hud.h"
#include "gen-pof.h"

#include "gen-pig.h"
#include "gen-sounds.h"

#include <stdexcept>

namespace vkgen {

void write_vec(writer &w, const vec3 &v)
{
	w.s32(v.x).s32(v.y).s32(v.z);
}

namespace {

void write_u16s(writer &w, const std::vector<uint16_t> &v)
{
	for (auto x : v)
		w.le16(x);
}

void write_count(writer &w, std::size_t n)
{
	w.le32(static_cast<uint32_t>(n));
}

} // namespace

void write_tmap_info(writer &w, const ham_tmap_info &t)
{
	w.u8(t.flags).fill(3, 0).s32(t.lighting).s32(t.damage).s16(t.eclip_num).s16(t.destroyed).s16(t.slide_u).s16(t.slide_v);
}

void write_vclip(writer &w, const ham_vclip &v)
{
	w.s32(v.play_time).s32(v.num_frames).s32(v.frame_time).s32(v.flags).s16(v.sound_num);
	for (auto f : v.frames)
		w.le16(f);
	w.s32(v.light_value);
}

void write_eclip(writer &w, const ham_eclip &e)
{
	write_vclip(w, e.vc);
	w.s32(e.time_left).s32(e.frame_count).s16(e.changing_wall_texture).s16(e.changing_object_texture).s32(e.flags).s32(e.crit_clip).s32(e.dest_bm_num).s32(e.dest_vclip).s32(e.dest_eclip).s32(e.dest_size).s32(e.sound_num).le16(e.segnum).fill(2, 0).s32(e.sidenum);
}

void write_wclip(writer &w, const ham_wclip &c, unsigned max_frames)
{
	if (c.frames.size() > max_frames)
		throw std::length_error("vkgen: too many door frames");
	w.s32(c.play_time).s16(c.num_frames);
	for (unsigned i = 0; i < max_frames; ++i)
		w.s16(i < c.frames.size() ? c.frames[i] : 0);
	w.s16(c.open_sound).s16(c.close_sound).s16(c.flags).fixed_string(c.filename, 13).u8(0);
}

void write_robot(writer &w, const ham_robot &r)
{
	w.s32(r.model_num);
	for (const auto &g : r.gun_points)
		write_vec(w, g);
	for (auto s : r.gun_submodels)
		w.u8(s);
	w.s16(r.exp1_vclip_num).s16(r.exp1_sound_num).s16(r.exp2_vclip_num).s16(r.exp2_sound_num);
	w.u8(r.weapon_type).u8(r.weapon_type2).u8(r.n_guns);
	w.u8(static_cast<uint8_t>(r.contains_id)).u8(static_cast<uint8_t>(r.contains_count)).u8(static_cast<uint8_t>(r.contains_prob)).u8(static_cast<uint8_t>(r.contains_type)).u8(static_cast<uint8_t>(r.kamikaze));
	w.le16(r.score_value).u8(static_cast<uint8_t>(r.badass)).u8(static_cast<uint8_t>(r.energy_drain));
	w.s32(r.lighting).s32(r.strength).s32(r.mass).s32(r.drag);
	for (const auto *a : {&r.field_of_view, &r.firing_wait, &r.firing_wait2, &r.turn_time, &r.max_speed, &r.circle_distance})
		write_s32s(w, *a);
	for (auto v : r.rapidfire_count)
		w.u8(static_cast<uint8_t>(v));
	for (auto v : r.evade_speed)
		w.u8(static_cast<uint8_t>(v));
	w.u8(static_cast<uint8_t>(r.cloak_type)).u8(static_cast<uint8_t>(r.attack_type)).u8(r.see_sound).u8(r.attack_sound).u8(r.claw_sound).u8(r.taunt_sound);
	for (auto v : {r.boss_flag, r.companion, r.smart_blobs, r.energy_blobs, r.thief, r.pursuit, r.lightcast, r.death_roll})
		w.u8(static_cast<uint8_t>(v));
	w.u8(r.flags).fill(3, 0).u8(r.deathroll_sound).u8(r.glow).u8(r.behavior).u8(r.aim);
	for (const auto &gun : r.anim_states)
		for (const auto &jl : gun)
			w.s16(jl.n_joints).s16(jl.offset);
	w.s32(r.always_0xabcd);
}

void write_joint(writer &w, const ham_joint &j)
{
	w.s16(j.jointnum).s16(j.p).s16(j.b).s16(j.h);
}

void write_weapon(writer &w, const ham_weapon &x, int version)
{
	w.u8(static_cast<uint8_t>(x.render_type)).u8(static_cast<uint8_t>(x.persistent)).s16(x.model_num).s16(x.model_num_inner);
	w.u8(static_cast<uint8_t>(x.flash_vclip)).u8(static_cast<uint8_t>(x.robot_hit_vclip)).s16(x.flash_sound);
	w.u8(static_cast<uint8_t>(x.wall_hit_vclip)).u8(static_cast<uint8_t>(x.fire_count)).s16(x.robot_hit_sound);
	w.u8(static_cast<uint8_t>(x.ammo_usage)).u8(static_cast<uint8_t>(x.weapon_vclip)).s16(x.wall_hit_sound);
	w.u8(static_cast<uint8_t>(x.destroyable)).u8(static_cast<uint8_t>(x.matter)).u8(static_cast<uint8_t>(x.bounce)).u8(static_cast<uint8_t>(x.homing_flag));
	w.u8(x.speedvar).u8(x.flags).u8(static_cast<uint8_t>(x.flash)).u8(static_cast<uint8_t>(x.afterburner_size));
	if (version >= 3)
		w.u8(x.children);
	w.s32(x.energy_usage).s32(x.fire_wait);
	if (version >= 3)
		w.s32(x.multi_damage_scale);
	w.le16(x.bitmap).s32(x.blob_size).s32(x.flash_size).s32(x.impact_size);
	write_s32s(w, x.strength);
	write_s32s(w, x.speed);
	w.s32(x.mass).s32(x.drag).s32(x.thrust).s32(x.po_len_to_width_ratio).s32(x.light).s32(x.lifetime).s32(x.damage_radius).le16(x.picture);
	if (version >= 3)
		w.le16(x.hires_picture);
}

void write_powerup(writer &w, const ham_powerup &p)
{
	w.s32(p.vclip_num).s32(p.hit_sound).s32(p.size).s32(p.light);
}

void write_polymodel_header(writer &w, const ham_model &m)
{
	w.le32(m.n_models).le32(static_cast<uint32_t>(m.data.size())).fill(4, 0);
	write_s32s(w, m.submodel_ptrs);
	for (const auto *a : {&m.submodel_offsets, &m.submodel_norms, &m.submodel_pnts})
		for (const auto &v : *a)
			write_vec(w, v);
	write_s32s(w, m.submodel_rads);
	for (auto p : m.submodel_parents)
		w.u8(p);
	for (const auto *a : {&m.submodel_mins, &m.submodel_maxs})
		for (const auto &v : *a)
			write_vec(w, v);
	write_vec(w, m.mins);
	write_vec(w, m.maxs);
	w.s32(m.rad).u8(m.n_textures).le16(m.first_texture).u8(m.simpler_model);
}

void write_player_ship(writer &w, const ham_player_ship &s)
{
	w.s32(s.model_num).s32(s.expl_vclip_num).s32(s.mass).s32(s.drag).s32(s.max_thrust).s32(s.reverse_thrust).s32(s.brakes).s32(s.wiggle).s32(s.max_rotthrust);
	for (const auto &g : s.gun_points)
		write_vec(w, g);
}

void write_reactor(writer &w, const ham_reactor &r)
{
	w.s32(r.model_num).s32(r.n_guns);
	for (const auto &g : r.gun_points)
		write_vec(w, g);
	for (const auto &g : r.gun_dirs)
		write_vec(w, g);
}

bytes ham_tables_data(const ham_tables &t, int version)
{
	writer w;
	write_count(w, t.textures.size());
	write_u16s(w, t.textures);
	for (std::size_t i = 0; i < t.textures.size(); ++i)
		write_tmap_info(w, i < t.tmap_info.size() ? t.tmap_info[i] : ham_tmap_info{});
	write_count(w, t.sounds.size());
	w.raw(t.sounds);
	for (std::size_t i = 0; i < t.sounds.size(); ++i)
		w.u8(i < t.alt_sounds.size() ? t.alt_sounds[i] : 255);
	write_count(w, t.vclips.size());
	for (const auto &v : t.vclips)
		write_vclip(w, v);
	write_count(w, t.eclips.size());
	for (const auto &e : t.eclips)
		write_eclip(w, e);
	write_count(w, t.wclips.size());
	for (const auto &c : t.wclips)
		write_wclip(w, c);
	write_count(w, t.robots.size());
	for (const auto &r : t.robots)
		write_robot(w, r);
	write_count(w, t.joints.size());
	for (const auto &j : t.joints)
		write_joint(w, j);
	write_count(w, t.weapons.size());
	for (const auto &x : t.weapons)
		write_weapon(w, x, version);
	write_count(w, t.powerups.size());
	for (const auto &p : t.powerups)
		write_powerup(w, p);
	write_count(w, t.models.size());
	for (const auto &m : t.models)
		write_polymodel_header(w, m);
	for (const auto &m : t.models)
		w.raw(m.data);
	for (const auto &m : t.models)
		w.s32(m.dying_modelnum);
	for (const auto &m : t.models)
		w.s32(m.dead_modelnum);
	write_count(w, t.gauges.size());
	write_u16s(w, t.gauges);
	for (std::size_t i = 0; i < t.gauges.size(); ++i)
		w.le16(i < t.gauges_hires.size() ? t.gauges_hires[i] : t.gauges[i]);
	write_count(w, t.obj_bitmaps.size());
	write_u16s(w, t.obj_bitmaps);
	for (std::size_t i = 0; i < t.obj_bitmaps.size(); ++i)
		w.le16(i < t.obj_bitmap_ptrs.size() ? t.obj_bitmap_ptrs[i] : static_cast<uint16_t>(i));
	write_player_ship(w, t.ship);
	write_count(w, t.cockpits.size());
	write_u16s(w, t.cockpits);
	w.s32(t.first_multi_bitmap_num);
	write_count(w, t.reactors.size());
	for (const auto &r : t.reactors)
		write_reactor(w, r);
	w.s32(t.marker_model_num);
	if (version < 3)
		w.s32(t.exit_modelnum).s32(t.destroyed_exit_modelnum);
	return w.data;
}

bytes ham_file(const ham_tables &t, const ham_options &o)
{
	writer w;
	w.fixed_string(o.signature, 4).s32(o.version);
	std::size_t sound_offset_at = 0;
	if (o.version < 3)
	{
		sound_offset_at = w.size();
		w.le32(0);
	}
	w.raw(ham_tables_data(t, o.version));
	write_u16s(w, t.bitmap_xlat);
	if (o.version < 3)
	{
		w.patch_le32(sound_offset_at, static_cast<uint32_t>(w.size()));
		w.raw(o.embedded_sounds);
	}
	return w.data;
}

ham_model minimal_model(uint8_t n_textures, uint16_t first_texture)
{
	ham_model m;
	m.n_models = 1;
	m.submodel_parents.fill(0xff);
	m.mins = {-0x50000, -0x50000, -0x50000};
	m.maxs = {0x50000, 0x50000, 0x50000};
	m.n_textures = n_textures;
	m.first_texture = first_texture;
	// The byte code of one sub-object: the end opcode (0) and padding.
	m.data = {0, 0, 0, 0};
	return m;
}

bytes hamx_file(const hamx_tables &t, bool with_header)
{
	writer w;
	if (with_header)
		w.text("MAHX").le32(1);
	auto count = [&w](int32_t given, std::size_t n) { w.s32(given != hamx_tables::hamx_list_size ? given : static_cast<int32_t>(n)); };
	write_count(w, t.weapons.size());
	for (const auto &x : t.weapons)
		write_weapon(w, x, 3);
	count(t.robot_count, t.robots.size());
	for (const auto &r : t.robots)
		write_robot(w, r);
	count(t.joint_count, t.joints.size());
	for (const auto &j : t.joints)
		write_joint(w, j);
	count(t.model_count, t.models.size());
	for (const auto &m : t.models)
		write_polymodel_header(w, m);
	for (const auto &m : t.models)
		w.raw(m.data);
	for (const auto &m : t.models)
		w.s32(m.dying_modelnum);
	for (const auto &m : t.models)
		w.s32(m.dead_modelnum);
	count(t.obj_bitmap_count, t.obj_bitmaps.size());
	write_u16s(w, t.obj_bitmaps);
	count(t.obj_bitmap_ptr_count, t.obj_bitmap_ptrs.size());
	write_u16s(w, t.obj_bitmap_ptrs);
	return w.data;
}

bytes hxm_file(const hxm_tables &t)
{
	writer w;
	w.s32(t.signature).s32(t.version);
	write_count(w, t.robots.size());
	for (const auto &[i, r] : t.robots)
	{
		w.s32(i);
		write_robot(w, r);
	}
	write_count(w, t.joints.size());
	for (const auto &[i, j] : t.joints)
	{
		w.s32(i);
		write_joint(w, j);
	}
	write_count(w, t.models.size());
	for (const auto &[i, m] : t.models)
	{
		w.s32(i);
		write_polymodel_header(w, m);
		w.raw(m.data);
		w.s32(m.dying_modelnum).s32(m.dead_modelnum);
	}
	write_count(w, t.obj_bitmaps.size());
	for (const auto &[i, b] : t.obj_bitmaps)
		w.s32(i).le16(b);
	write_count(w, t.obj_bitmap_ptrs.size());
	for (const auto &[i, p] : t.obj_bitmap_ptrs)
		w.s32(i).s16(p);
	return w.data;
}

namespace {

ham_vclip clip_of(const std::string &name, int frames, int32_t play_time, int16_t sound)
{
	ham_vclip v;
	v.num_frames = frames;
	v.play_time = play_time;
	v.frame_time = play_time / frames;
	v.sound_num = sound;
	for (int f = 0; f < frames; ++f)
		v.frames[static_cast<std::size_t>(f)] = sample_bitmap_index(frames > 1 || name.find('#') == std::string::npos ? name + "#" + std::to_string(f) : name);
	return v;
}

} // namespace

int32_t sample_powerup_clip(unsigned id)
{
	switch (id)
	{
	case 1: // energy
		return 3;
	case 2: // shield
		return 4;
	case 4: // the blue, red and gold keys
		return 5;
	case 5:
		return 6;
	case 6:
		return 7;
	case 10: // a concussion missile
		return 8;
	default:
		return 2;
	}
}

ham_tables sample_ham_tables()
{
	ham_tables t;
	// Textures 0 to 5: rock, metal, floor, the sign overlay, the door and
	// the monitor; the monitor is animated by effect 0.
	for (const char *n : {"rock01", "metal01", "floor01", "sign01", "door01#0", "monitor#0"})
		t.textures.push_back(sample_bitmap_index(n));
	// Textures 6 and 7, for the sample levels: lava (volatile, lit,
	// hurting) and a force field, drawn with the floor and metal pictures.
	t.textures.push_back(sample_bitmap_index("floor01"));
	t.textures.push_back(sample_bitmap_index("ffield01"));
	// Textures 8 and 9, the door's later frames; 10 to 13 the sides of
	// the exit, the reactor room, the robot maker and the energy centre.
	for (const char *n : {"door01#1", "door01#2", "exit01", "ctrl01", "mkr01", "fuel01"})
		t.textures.push_back(sample_bitmap_index(n));
	// Textures 14 and 15, the blue and the red team's goal, found by
	// their flags.
	t.textures.push_back(sample_bitmap_index("goalb01"));
	t.textures.push_back(sample_bitmap_index("goalr01"));
	t.tmap_info.resize(t.textures.size());
	t.tmap_info[14].flags = 8;
	t.tmap_info[15].flags = 16;
	t.tmap_info[14].lighting = t.tmap_info[15].lighting = 0x4000;
	t.tmap_info[10].lighting = 0x4000;
	t.tmap_info[11].lighting = 0x4000;
	t.tmap_info[1].lighting = 0x8000;
	t.tmap_info[5].eclip_num = 0;
	t.tmap_info[6].flags = 1; // volatile
	t.tmap_info[6].lighting = 0x4000;
	t.tmap_info[6].damage = 0x20000;
	t.tmap_info[7].flags = 4; // force field
	// Sound numbers 0 to 4 name the sample sounds 1 to 5 (sound 0 is the
	// bogus sound); each number is its own stand-in.
	for (uint8_t i = 0; i < 5; ++i)
	{
		t.sounds.push_back(static_cast<uint8_t>(i + 1));
		t.alt_sounds.push_back(i);
	}
	// Clips: 0 explosion, 1 laser blob, 2 powerup.
	t.vclips.push_back(clip_of("expl01", 4, 0x10000, 1));
	t.vclips.push_back(clip_of("laser", 1, 0x10000, -1));
	t.vclips.push_back(clip_of("pwr01", 1, 0x10000, -1));
	// Clips 3 to 8, powerups' own pictures: energy, shield, the blue, red
	// and gold keys, the concussion missile; 9 the hostage.
	for (const char *n : {"pwrnrg", "pwrshd", "pwrkyb", "pwrkyr", "pwrkyg", "pwrmsl", "hostage"})
		t.vclips.push_back(clip_of(n, 1, 0x10000, -1));
	// Effect 0 animates the monitor texture.
	ham_eclip e;
	e.vc = clip_of("monitor", 2, 0x20000, -1);
	e.changing_wall_texture = 5;
	e.dest_bm_num = 0;
	e.dest_vclip = 0;
	t.eclips.push_back(e);
	// Door animation 0: the three door frames, the door opening.
	ham_wclip door;
	door.play_time = 0x10000;
	door.num_frames = 3;
	door.frames = {4, 8, 9};
	door.open_sound = 2;
	door.close_sound = 2;
	door.flags = 0;
	door.filename = "door01.tif";
	t.wclips.push_back(door);
	// Door animation 1: a blastable wall of the same frames, which
	// explodes when blasted.
	door.flags = 2 | 1;
	door.filename = "blast01.tif";
	t.wclips.push_back(door);
	// Models: 0 the ship, 1 the heavy robot, 2 the scout, 3 the reactor, 4
	// the marker, 5 the missile, 6 the boss, 7 the thief, 8 the guide, 9
	// the laser bolt (tools/gen/pof.cpp).
	t.models.push_back(ham_model_of(sample_ship_model(), 1, 1));
	t.models.push_back(ham_model_of(sample_robot_model(), 1, 0));
	t.models.push_back(ham_model_of(sample_robot2_model(), 1, 0));
	t.models.push_back(ham_model_of(sample_reactor_model(), 1, 2));
	t.models.push_back(ham_model_of(sample_marker_model(), 0, 0));
	t.models.push_back(ham_model_of(sample_missile_model(), 0, 0));
	t.models.push_back(ham_model_of(sample_boss_model(3 * 0x10000), 1, 0));
	t.models.push_back(ham_model_of(sample_thief_model(), 1, 0));
	t.models.push_back(ham_model_of(sample_guide_model(), 0, 0));
	t.models.push_back(ham_model_of(sample_bolt_model(), 0, 0));
	// Two robot types on models 1 and 2: the first with a gun on each arm,
	// the second with a gun on the body.
	for (int32_t m : {1, 2})
	{
		ham_robot r;
		r.model_num = m;
		r.n_guns = 1;
		r.gun_points[0] = {0, 0, 0x40000};
		if (m == 1)
		{
			r.n_guns = 2;
			r.gun_points[0] = r.gun_points[1] = {0, 0, 0x10000};
			r.gun_submodels[0] = 1;
			r.gun_submodels[1] = 2;
		}
		r.exp1_vclip_num = 0;
		r.exp2_vclip_num = 0;
		r.exp2_sound_num = 1;
		r.weapon_type = 5;
		r.field_of_view.fill(0x4000);
		r.firing_wait.fill(0x20000);
		r.turn_time.fill(0x10000);
		r.max_speed.fill(0x140000);
		r.circle_distance.fill(0x140000);
		t.robots.push_back(r);
	}
	// Type 2, the second level's boss: it cloaks, teleports and gates in
	// robots. Type 3, the first level's thief.
	{
		ham_robot b = t.robots[1];
		b.model_num = 6;
		b.boss_flag = 2;
		b.strength = 0xc80000;
		b.score_value = 5000;
		t.robots.push_back(b);
		ham_robot f = t.robots[0];
		f.model_num = 7;
		f.thief = 1;
		f.weapon_type = 255;
		f.n_guns = 0;
		f.max_speed.fill(0x280000);
		t.robots.push_back(f);
	}
	{
		// Type 4, the guide robot, on its own model: a companion that fires flares to light the way.
		ham_robot r = t.robots[1];
		r.model_num = 8;
		r.companion = 1;
		r.weapon_type = 9;
		r.firing_wait.fill(0x10000);
		t.robots.push_back(r);
	}
	{
		// Type 5, the first level's fleeing robot: the first type, tough
		// enough to live through the ship's first hits.
		ham_robot r = t.robots[0];
		r.strength = 0x640000;
		r.behavior = 131;
		t.robots.push_back(r);
	}
	// Types 6 to 22 as the first: every type the boss may gate in.
	const ham_robot plain = t.robots[0];
	while (t.robots.size() < 23)
		t.robots.push_back(plain);
	t.joints.push_back({});
	// Weapons 0 to 40, enough for every slot of the ship; blobs with the
	// laser clip.
	for (int i = 0; i <= 40; ++i)
	{
		ham_weapon x;
		x.weapon_vclip = 1;
		x.bitmap = sample_bitmap_index("laser#0");
		x.flash_sound = 0;
		x.strength.fill(0xa0000);
		x.speed.fill(0x780000);
		x.picture = x.hires_picture = sample_bitmap_index("gauge01");
		// The ship's lasers (0 to 3, 30 and 31) and the robots' (5) fly
		// as the bolt model, sized as the blobs were: the bolt's radius
		// of 4 over a length-to-width ratio of 4.
		if (i <= 3 || i == 5 || i == 30 || i == 31)
		{
			x.render_type = 2;
			x.model_num = 9;
			x.po_len_to_width_ratio = 4 * 0x10000;
		}
		// The concussion missile (8) flies as the missile model.
		if (i == 8)
		{
			x.render_type = 2;
			x.model_num = 5;
		}
		// The homing missile and the smart missile's children (19) home;
		// the smart missile releases them.
		if (i == 15 || i == 19)
			x.homing_flag = 1;
		if (i == 17)
			x.children = 19;
		t.weapons.push_back(x);
	}
	// Powerups 0 to 47, all shown with the powerup clip.
	for (int i = 0; i < 48; ++i)
	{
		ham_powerup p;
		p.vclip_num = sample_powerup_clip(static_cast<unsigned>(i));
		p.hit_sound = 3;
		t.powerups.push_back(p);
	}
	t.gauges.clear();
	t.gauges_hires.clear();
	for (const auto &name : sample_gauge_names(false))
		t.gauges.push_back(sample_bitmap_index(name));
	for (const auto &name : sample_gauge_names(true))
		t.gauges_hires.push_back(sample_bitmap_index(name));
	// Object textures: the robot, the ship and the reactor.
	t.obj_bitmaps = {sample_bitmap_index("rbot001"), sample_bitmap_index("ship01"), sample_bitmap_index("reactor")};
	t.obj_bitmap_ptrs = {0, 1, 2};
	t.ship.model_num = 0;
	t.ship.expl_vclip_num = 0;
	// Light drag: the ship flies a cube in about a second.
	t.ship.drag = 0x1000;
	t.ship.gun_points[0] = {0x20000, 0, 0x40000};
	t.ship.gun_points[1] = {-0x20000, 0, 0x40000};
	// Full cockpit, rear view and status bar, low and then high resolution.
	t.cockpits = {sample_bitmap_index("cockpit"), sample_bitmap_index("rearview"), sample_bitmap_index("status"), sample_bitmap_index("cockpitb"), sample_bitmap_index("rearvieb"), sample_bitmap_index("statusb")};
	t.first_multi_bitmap_num = 0;
	ham_reactor r;
	r.model_num = 3;
	r.n_guns = 1;
	r.gun_dirs[0] = {0, 0, 0x10000};
	t.reactors.push_back(r);
	t.marker_model_num = 4;
	return t;
}

bytes sample_ham_file()
{
	return ham_file(sample_ham_tables());
}

} // namespace vkgen
