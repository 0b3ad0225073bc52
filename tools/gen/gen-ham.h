/*
 * Game-table files ("HAM!"): textures and their properties, sound numbers,
 * clips, effects, door animations, robots and joints, weapons, powerups,
 * polygon models, gauges, object bitmaps, the player ship, cockpits and
 * reactors; the per-mission extra tables ("MAHX") and the per-level robot
 * replacements ("HXM!").
 *
 * The records here are the generator's own: each is written field by field
 * in file order by its write_ function.
 */
#pragma once

#include "vkgen.h"

#include <array>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace vkgen {

struct vec3
{
	int32_t x = 0, y = 0, z = 0;
};

struct ham_tmap_info
{
	uint8_t flags = 0;
	int32_t lighting = 0, damage = 0;
	int16_t eclip_num = -1, destroyed = -1, slide_u = 0, slide_v = 0;
};

struct ham_vclip
{
	int32_t play_time = 0x10000;
	int32_t num_frames = 0;
	int32_t frame_time = 0;
	int32_t flags = 0;
	int16_t sound_num = -1;
	std::array<uint16_t, 30> frames{};
	int32_t light_value = 0;
};

struct ham_eclip
{
	ham_vclip vc;
	int32_t time_left = 0, frame_count = 0;
	int16_t changing_wall_texture = -1, changing_object_texture = -1;
	int32_t flags = 0, crit_clip = -1, dest_bm_num = -1, dest_vclip = -1, dest_eclip = -1, dest_size = 0, sound_num = -1;
	uint16_t segnum = 0xffff;
	int32_t sidenum = 0;
};

struct ham_wclip
{
	int32_t play_time = 0x10000;
	int16_t num_frames = 0;
	std::vector<int16_t> frames; // at most 50 (20 in game-1 records)
	int16_t open_sound = -1, close_sound = -1, flags = 0;
	std::string filename; // at most 12 characters
};

struct ham_jointlist
{
	int16_t n_joints = 0, offset = 0;
};

struct ham_robot
{
	int32_t model_num = 0;
	std::array<vec3, 8> gun_points{};
	std::array<uint8_t, 8> gun_submodels{};
	int16_t exp1_vclip_num = -1, exp1_sound_num = -1, exp2_vclip_num = -1, exp2_sound_num = -1;
	uint8_t weapon_type = 5, weapon_type2 = 255, n_guns = 0;
	int8_t contains_id = 0, contains_count = 0, contains_prob = 0, contains_type = 0, kamikaze = 0;
	uint16_t score_value = 100;
	int8_t badass = 0, energy_drain = 0;
	int32_t lighting = 0, strength = 0x100000, mass = 0x40000, drag = 0x1000;
	std::array<int32_t, 5> field_of_view{}, firing_wait{}, firing_wait2{}, turn_time{}, max_speed{}, circle_distance{};
	std::array<int8_t, 5> rapidfire_count{}, evade_speed{};
	int8_t cloak_type = 0, attack_type = 0;
	uint8_t see_sound = 255, attack_sound = 255, claw_sound = 255, taunt_sound = 255;
	int8_t boss_flag = 0, companion = 0, smart_blobs = 0, energy_blobs = 0, thief = 0, pursuit = 0, lightcast = 0, death_roll = 0;
	uint8_t flags = 0, deathroll_sound = 255, glow = 0, behavior = 129, aim = 255;
	std::array<std::array<ham_jointlist, 5>, 9> anim_states{};
	int32_t always_0xabcd = 0xabcd;
};

struct ham_joint
{
	int16_t jointnum = 0, p = 0, b = 0, h = 0;
};

struct ham_weapon
{
	int8_t render_type = 1, persistent = 0;
	int16_t model_num = -1, model_num_inner = -1;
	int8_t flash_vclip = -1, robot_hit_vclip = -1;
	int16_t flash_sound = -1;
	int8_t wall_hit_vclip = -1, fire_count = 1;
	int16_t robot_hit_sound = -1;
	int8_t ammo_usage = 0, weapon_vclip = -1;
	int16_t wall_hit_sound = -1;
	int8_t destroyable = 1, matter = 0, bounce = 0, homing_flag = 0;
	uint8_t speedvar = 128, flags = 0;
	int8_t flash = 0, afterburner_size = 0;
	uint8_t children = 255;
	int32_t energy_usage = 0x10000, fire_wait = 0x4000, multi_damage_scale = 0x10000;
	uint16_t bitmap = 0;
	int32_t blob_size = 0x10000, flash_size = 0x10000, impact_size = 0x10000;
	std::array<int32_t, 5> strength{}, speed{};
	int32_t mass = 0x10000, drag = 0, thrust = 0, po_len_to_width_ratio = 0xa0000, light = 0x10000, lifetime = 0xc0000, damage_radius = 0;
	uint16_t picture = 0, hires_picture = 0;
};

struct ham_powerup
{
	int32_t vclip_num = 0, hit_sound = -1, size = 0x30000, light = 0x10000;
};

// A model header and its byte code; write_polymodel_header takes
// model_data_size from data.
struct ham_model
{
	uint32_t n_models = 1;
	std::array<int32_t, 10> submodel_ptrs{};
	std::array<vec3, 10> submodel_offsets{}, submodel_norms{}, submodel_pnts{};
	std::array<int32_t, 10> submodel_rads{};
	std::array<uint8_t, 10> submodel_parents{};
	std::array<vec3, 10> submodel_mins{}, submodel_maxs{};
	vec3 mins, maxs;
	int32_t rad = 0x50000;
	uint8_t n_textures = 0;
	uint16_t first_texture = 0;
	uint8_t simpler_model = 0;
	bytes data;
	int32_t dying_modelnum = -1, dead_modelnum = -1;
};

struct ham_player_ship
{
	int32_t model_num = 0, expl_vclip_num = 0;
	int32_t mass = 0x40000, drag = 0x8000, max_thrust = 0x78000, reverse_thrust = 0, brakes = 0, wiggle = 0x4000, max_rotthrust = 0x8000;
	std::array<vec3, 8> gun_points{};
};

struct ham_reactor
{
	int32_t model_num = 0, n_guns = 0;
	std::array<vec3, 8> gun_points{}, gun_dirs{};
};

struct ham_tables
{
	std::vector<uint16_t> textures;
	std::vector<ham_tmap_info> tmap_info; // one per texture
	std::vector<uint8_t> sounds, alt_sounds;
	std::vector<ham_vclip> vclips;
	std::vector<ham_eclip> eclips;
	std::vector<ham_wclip> wclips;
	std::vector<ham_robot> robots;
	std::vector<ham_joint> joints;
	std::vector<ham_weapon> weapons;
	std::vector<ham_powerup> powerups;
	std::vector<ham_model> models;
	std::vector<uint16_t> gauges, gauges_hires;
	std::vector<uint16_t> obj_bitmaps;
	std::vector<uint16_t> obj_bitmap_ptrs;
	ham_player_ship ship;
	std::vector<uint16_t> cockpits;
	int32_t first_multi_bitmap_num = 0;
	std::vector<ham_reactor> reactors;
	int32_t marker_model_num = 0;
	int32_t exit_modelnum = 0, destroyed_exit_modelnum = 0; // versions 2 and below
	std::vector<uint16_t> bitmap_xlat;                      // trailing translation table
};

// Fields: a vector, and an array of 32-bit values in order.
void write_vec(writer &w, const vec3 &v);
template <std::size_t N>
void write_s32s(writer &w, const std::array<int32_t, N> &a)
{
	for (auto v : a)
		w.s32(v);
}

// Records.
void write_tmap_info(writer &w, const ham_tmap_info &t);
void write_vclip(writer &w, const ham_vclip &v);
void write_eclip(writer &w, const ham_eclip &e);
// frames padded to max_frames (50, or 20 for game-1 records).
void write_wclip(writer &w, const ham_wclip &c, unsigned max_frames = 50);
void write_robot(writer &w, const ham_robot &r);
void write_joint(writer &w, const ham_joint &j);
// version 3 and later: 125 bytes; earlier: 118 bytes.
void write_weapon(writer &w, const ham_weapon &x, int version = 3);
void write_powerup(writer &w, const ham_powerup &p);
void write_polymodel_header(writer &w, const ham_model &m);
void write_player_ship(writer &w, const ham_player_ship &s);
void write_reactor(writer &w, const ham_reactor &r);

// The table section in file order.
bytes ham_tables_data(const ham_tables &t, int version = 3);

struct ham_options
{
	std::string signature = "HAM!";
	int32_t version = 3;
	bytes embedded_sounds; // versions 2 and below: the sound block placed after the tables
};

// "HAM!", version, (the sound offset,) the tables, the translation table,
// (the sound block).
bytes ham_file(const ham_tables &t, const ham_options &o = {});

// A minimal model: one sub-object whose byte code only ends.
ham_model minimal_model(uint8_t n_textures, uint16_t first_texture);

// The per-mission extra tables, with or without the "MAHX" header.
struct hamx_tables
{
	std::vector<ham_weapon> weapons;
	std::vector<ham_robot> robots;
	std::vector<ham_joint> joints;
	std::vector<ham_model> models;
	std::vector<uint16_t> obj_bitmaps, obj_bitmap_ptrs;
	// Counts written instead of the list sizes (for bad files), unless
	// hamx_list_size.
	static constexpr int32_t hamx_list_size = INT32_MIN;
	int32_t robot_count = hamx_list_size, joint_count = hamx_list_size, model_count = hamx_list_size, obj_bitmap_count = hamx_list_size, obj_bitmap_ptr_count = hamx_list_size;
};
bytes hamx_file(const hamx_tables &t, bool with_header);

// A robot-replacement file.
struct hxm_tables
{
	std::vector<std::pair<int32_t, ham_robot>> robots;
	std::vector<std::pair<int32_t, ham_joint>> joints;
	std::vector<std::pair<int32_t, ham_model>> models;
	std::vector<std::pair<int32_t, uint16_t>> obj_bitmaps;
	std::vector<std::pair<int32_t, int16_t>> obj_bitmap_ptrs;
	int32_t signature = 0x21584d48;
	int32_t version = 1;
};
bytes hxm_file(const hxm_tables &t);

// The sample's tables, over the sample bitmaps and sounds.
ham_tables sample_ham_tables();
// The clip game 2's sample shows powerup `id` with (its own picture for
// energy, shields, the keys and the concussion missile, the plain powerup
// clip for the rest), and the hostage's clip.
int32_t sample_powerup_clip(unsigned id);
constexpr int32_t sample_hostage_clip = 9;
bytes sample_ham_file();

} // namespace vkgen
