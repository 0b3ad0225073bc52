/*
 * The multiplayer message layer.
 *
 * Every send below does nothing outside network games.
 */
#pragma once

#include "vkconfig.h"
#include "bitmap_index.h"
#include "game-seams.h"
#include "gr.h"
#include "player.h"
#include "playsave.h"
#include "object.h"
#include "segment.h"
#include "event.h"
#include "maths.h"
#include "vecmat.h"
#include "vkconfig.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vks
{

// The network protocol in use (multi_protocol): only UDP exists.
constexpr int MULTI_PROTO_UDP = 1;
extern int multi_protocol;

// The game messages: a type byte and a fixed number of bytes after it.
enum multiplayer_command_t : uint8_t
{
	MULTI_POSITION,
	MULTI_REAPPEAR,
	MULTI_FIRE,
	MULTI_FIRE_TRACK,
	MULTI_FIRE_BOMB,
	MULTI_KILL,
	MULTI_REMOVE_OBJECT,
	MULTI_MESSAGE,
	MULTI_QUIT,
	MULTI_PLAY_SOUND,
	MULTI_CONTROLCEN,
	MULTI_ROBOT_CLAIM,
	MULTI_CLOAK,
	MULTI_ENDLEVEL_START,
	MULTI_CREATE_EXPLOSION,
	MULTI_CONTROLCEN_FIRE,
	MULTI_CREATE_POWERUP,
	MULTI_DECLOAK,
	MULTI_ROBOT_POSITION,
	MULTI_PLAYER_DERES,
	MULTI_DOOR_OPEN,
	MULTI_ROBOT_EXPLODE,
	MULTI_ROBOT_RELEASE,
	MULTI_ROBOT_FIRE,
	MULTI_SCORE,
	MULTI_CREATE_ROBOT,
	MULTI_TRIGGER,
	MULTI_BOSS_TELEPORT,
	MULTI_BOSS_CLOAK,
	MULTI_BOSS_START_GATE,
	MULTI_BOSS_STOP_GATE,
	MULTI_BOSS_CREATE_ROBOT,
	MULTI_CREATE_ROBOT_POWERUPS,
	MULTI_HOSTAGE_DOOR,
	MULTI_SAVE_GAME,
	MULTI_RESTORE_GAME,
	MULTI_HEARTBEAT,
	MULTI_KILLGOALS,
	MULTI_DO_BOUNTY,
	MULTI_TYPING_STATE,
	MULTI_GMODE_UPDATE,
	MULTI_KILL_HOST,
	MULTI_KILL_CLIENT,
	MULTI_RANK,
	MULTI_DROP_WEAPON,
	MULTI_PLAYER_INV,
#if VK_GAME == 2
	MULTI_MARKER,
	MULTI_GUIDED,
	MULTI_STOLEN_ITEMS,
	MULTI_WALL_STATUS,
	MULTI_SEISMIC,
	MULTI_LIGHT,
	MULTI_START_TRIGGER,
	MULTI_FLAGS,
	MULTI_DROP_BLOB,
	MULTI_SOUND_FUNCTION,
	MULTI_CAPTURE_BONUS,
	MULTI_GOT_FLAG,
	MULTI_DROP_FLAG,
	MULTI_FINISH_GAME,
	MULTI_ORB_BONUS,
	MULTI_GOT_ORB,
	MULTI_EFFECT_BLOWUP,
	MULTI_VULWPN_AMMO_ADJ,
#endif // VK_GAME == 2
	MULTI_MAX_TYPE
};

// The whole length of each message type, its type byte included.
#if VK_GAME == 2
constexpr std::array<uint8_t, MULTI_MAX_TYPE> message_length{{47, 4, 18, 21, 20, 5, 4, 37, 2, 4, 4, 5, 2, 3, 2, 16, 19, 2, 51, 107, 5, 7, 5, 18, 6, 6, 3, 5, 3, 3, 3, 8, 27, 7, 26, 6, 5, 9, 2, 3, 3, 7, 5, 3, 10, 21, 55, 26, 11, 6, 5, 18, 2, 6, 2, 4, 2, 2, 8, 2, 3, 2, 17, 6}};
#else
constexpr std::array<uint8_t, MULTI_MAX_TYPE> message_length{{47, 4, 18, 21, 20, 5, 4, 37, 2, 4, 4, 5, 2, 3, 2, 16, 19, 2, 51, 58, 4, 7, 5, 18, 6, 6, 3, 5, 3, 3, 3, 8, 27, 7, 26, 6, 5, 9, 2, 3, 3, 7, 5, 3, 10, 15}};
#endif // VK_GAME == 2

// The buffer in which a sender builds its message.
constexpr std::size_t MULTI_BUF_SIZE = 124;
extern std::array<uint8_t, MULTI_BUF_SIZE> multibuf;

// How a message leaves: with the next message-data packet, at once, or at
// once and resent until every receiver acknowledged it.
constexpr int MULTI_PRIO_LATER = 0;
constexpr int MULTI_PRIO_NOW = 1;
constexpr int MULTI_PRIO_ACKED = 2;

// Player connection states (player::connected) in network games.
constexpr int8_t CONN_STATE_DISCONNECTED = 0;
constexpr int8_t CONN_STATE_PLAYING = 1;
constexpr int8_t CONN_STATE_WAITING = 2;
constexpr int8_t CONN_STATE_DIED_IN_MINE = 3;
constexpr int8_t CONN_STATE_FOUND_SECRET = 4;
constexpr int8_t CONN_STATE_ESCAPED = 5;
constexpr int8_t CONN_STATE_END_MENU = 6;

// Set when the local player must leave the game (the next multi_do_frame
// closes the game window); 1 from multi_new_game to the first level.
extern int multi_quit_game, imulti_new_game;

// Hand len bytes of a message to the protocol with a priority (nothing
// outside network games), or to player pnum alone.
void _multi_send_data(const uint8_t *buf, unsigned len, int priority);
void _multi_send_data_direct(const uint8_t *buf, unsigned len, unsigned pnum, int needack);
// The messages of a run, in order: fn(ctx, message) for each whole
// message; stops (logging why) at an unknown type or a message cut short.
// Returns the number of bytes of whole messages walked.
using multi_message_fn = void (*)(void *ctx, std::span<const uint8_t> message);
std::size_t multi_walk_messages(std::span<const uint8_t> run, multi_message_fn fn, void *ctx);
// Apply each message of a run player pnum sent.
void multi_process_bigdata(unsigned pnum, const uint8_t *buf, unsigned len);
// Apply one whole message player pnum sent (its length is the table's).
void multi_process_data(unsigned pnum, std::span<const uint8_t> message);
// A new network game starts: the players' game records, the kills and
// the robot slots are cleared.
void multi_new_game();
// A ship-position packet named a player not in the game (reset: a level
// starts); the tenth ends the local player's game.
void multi_consistency_error(int reset);
// The local death sequence ends and the ship's views are reset.
void multi_reset_stuff();
// Remove a player who quit, was dropped or timed out.
void multi_disconnect_player(unsigned pnum);
// The host is gone: a client leaves the game for the menus with a message.
void multi_host_left();
// The protocol's dispatchers.
int multi_objnum_is_past(objnum_t objnum);
int multi_level_sync();
// At every network level start once the ships are placed: the level's
// scores and typing states are reset, the others' ships move as their
// machines say, the local one is flown from here, the goal segments get
// their textures and the kill list shows.
void multi_prep_level_player();
void multi_send_endlevel_packet();
// The level ends for this machine (secret: it left through the secret
// exit): the protocol tells the others; non-zero when the level sequence
// must stop here.
int multi_endlevel(int *secret);
struct newmenu;
// The callbacks that keep the network running under the end-of-level
// score screen (poll1) and the kill matrix's question (poll2, which
// closes its menu after 3 s).
using multi_endlevel_poll = int (*)(newmenu *menu, const vkc::d_event &event, void *userdata);
multi_endlevel_poll get_multi_endlevel_poll1();
multi_endlevel_poll get_multi_endlevel_poll2();
// At the end of a network level: the local player looks at the kill
// matrix while the others finish; then the carried keys and flag are
// taken away and the kill-goal counts cleared. 0 when the player left the
// game from the screen.
int multi_endlevel_score();
// The network frame of multi_do_frame: timers, then the protocol's frame.
void multi_do_frame_step();
// The host's game-mode update and the local player's inventory.
void multi_send_gmode_update();
void multi_send_player_inventory(int priority);

struct object;

// The settings of the network game being played.
extern netgame_info Netgame;

// The chat message or macro being typed.
extern std::array<char, MAX_MESSAGE_LEN> Network_message;

// Kills of the game: kill_matrix[killer][killed] (the diagonal counts
// suicides) and the two teams' scores.
extern std::array<std::array<int16_t, MAX_PLAYERS>, MAX_PLAYERS> kill_matrix;
extern std::array<int16_t, 2> team_kills;
#if VK_GAME == 2
// The level's highest orb score in a hoard game and its player (-1 none).
extern int PhallicLimit, PhallicMan;
#endif // VK_GAME == 2
// The names of the game modes (Netgame.gamemode 0 to 7).
extern const std::array<const char *, 8> GMNames;
// The colour of each player number, components 0 to 31.
extern const std::array<std::array<int, 3>, MAX_PLAYERS> player_rgb_normal;
// The ranks' names, 1 (the lowest) to 9; 0 is an unknown rank.
extern const std::array<const char *, 10> RankStrings;
// The local pilot's rank (1 to 9) from the lifetime kills and deaths.
int GetMyNetRanking();
// Textures a ship model can have in place of its own.
constexpr std::size_t N_PLAYER_SHIP_TEXTURES = 32;
// The ship textures of each ship colour 1 to 8 (row c - 1); colour 0
// draws the model's own.
extern std::array<std::array<bitmap_index, N_PLAYER_SHIP_TEXTURES>, MAX_PLAYERS> multi_player_textures;

// Tell the other players that a door opened or a blastable wall broke,
// with the wall's flags.
void multi_send_door_open(segnum_t segnum, int side, uint8_t flags);
#if VK_GAME == 2
// Tell the others where the local player's guided missile flies (done:
// it ended).
void multi_send_guided_info(const object &miss, char done);
#endif // VK_GAME == 2
// Tell the others the local player's score (co-operative games).
void multi_send_score();
// Tell the others the player's powerup flags (the headlight switched).
void multi_send_flags(uint8_t pnum);
// Leave the network game being played.
void multi_leave_game();
// The level's play time is over: the player with most kills wins.
void multi_check_for_killgoal_winner();
// Tell the other players that the player dropped afterburner blobs.
void multi_send_drop_blobs(unsigned pnum);
// How a dead ship leaves the mine: blown up (its contents scattered).
enum class deres_type_t : uint8_t
{
	explode,
	drop,
};
// Tell the others that the local player's ship was killed.
void multi_send_kill(const object &ship);
// Tell the others that a small explosion shows on player pnum's ship.
void multi_send_create_explosion(unsigned pnum);
// Tell the others that the local ship blew up (or left the game) and what
// its contents became; the receiver makes the same objects of them.
void multi_send_player_deres(deres_type_t type);
void multi_do_player_deres(unsigned pnum, std::span<const uint8_t> message);
// Tell the others that the local ship's cloak ended.
void multi_send_decloak();
#if VK_GAME == 2
// Tell the others that a looping sound plays on the local ship (whichfunc
// 0: none plays).
void multi_send_sound_function(int whichfunc, int sound);
#endif // VK_GAME == 2

// One frame of the active network protocol, listening and sending as asked.
void multi_do_protocol_frame(int force, int listen);
// Tell the others that the local player fired a trigger.
void multi_send_trigger(int trgnum);
// Tell the others that reactor objnum fired from gun in direction.
void multi_send_controlcen_fire(const vkc::vms_vector &direction, int gun, uint16_t objnum);
// Tell the others that robot maker station made robot objnum of type.
void multi_send_create_robot(int station, uint16_t objnum, int type);
// Play a sample here and, in network games, for the others too.
void multi_digi_play_sample(int sound, vkc::fix volume);
void multi_digi_play_sample_once(int sound, vkc::fix volume);
// Tell the others that the local player fired: a primary slot with laser
// level, pattern flags and shot count, or 100 + a secondary slot (the
// homing target and, for bombs, the bomb made), or 127 for a flare.
void multi_send_fire(int laser_gun, int laser_level, int laser_flags, int laser_fired, uint16_t laser_track, uint16_t is_bomb_objnum);
// Tell the others that the local player dropped a weapon as a powerup.
void multi_send_drop_weapon(uint16_t objnum, int seed);
#if VK_GAME == 2
// Tell the others that a seismic disturbance of that length started.
void multi_send_seismic(vkc::fix duration);
#endif // VK_GAME == 2
// The local player reached an exit (secret: the secret one).
void multi_send_endlevel_start(bool secret);
// The team of player pnum, 0 or 1; 0 for a number of MAX_PLAYERS or more.
unsigned get_team(unsigned pnum);
#if VK_GAME == 2
// Tell the others that player pnum scored at a goal: a captured flag, or
// the orbs carried in a hoard game.
void multi_send_capture_bonus(unsigned pnum);
void multi_send_orb_bonus(unsigned pnum);
#endif // VK_GAME == 1

// Objects created by a drop in a network game, which are sent to the
// others: their numbers and count.
constexpr std::size_t MAX_NET_CREATE_OBJECTS = 40;
extern std::array<uint16_t, MAX_NET_CREATE_OBJECTS> Net_create_objnums;
extern unsigned Net_create_loc;
// A sound at a point for every player (here: for the local one).
void multi_digi_link_sound_to_pos(int soundnum, segnum_t segnum, unsigned sidenum, const vkc::vms_vector &pos, int forever, vkc::fix max_volume);
// The object is gone (a used powerup, a rescued hostage).
void multi_send_remobj(uint16_t objnum);
// A robot the local player controls wants the network's control of it
// handed to player pnum.
void multi_robot_request_change(uint16_t robot_objnum, unsigned pnum);
// Explode a robot the network controls; false when it cannot be.
int multi_explode_robot_sub(uint16_t robot_objnum);
void multi_send_robot_explode(uint16_t robot_objnum, uint16_t killer_objnum);
void multi_send_destroy_controlcen(uint16_t reactor_objnum, unsigned pnum);
// Non-zero when every player of the game is alive.
int multi_all_players_alive();
void multi_send_finish_game();
// Non-zero when friendly fire is off and killer is on the local team.
int multi_maybe_disable_friendly_fire(const vks::object *killer);
void multi_send_cloak();
#if VK_GAME == 2
void multi_send_got_orb(unsigned pnum);
void multi_send_got_flag(unsigned pnum);
void multi_send_flags(unsigned pnum);
void multi_send_vulcan_weapon_ammo_adjust(uint16_t objnum);
#endif // VK_GAME == 2
// Whether this machine may move the robot now (it may claim it).
bool multi_can_move_robot(vcobjptridx_t robot, int agitation);
// What each player is typing: nothing, a chat message, or nothing while the
// automap is open.
enum msgsend_state_t : uint8_t
{
	msgsend_none,
	msgsend_typing,
	msgsend_automap,
};
extern std::array<msgsend_state_t, MAX_PLAYERS> multi_sending_message;
// 1 to 4 while the local player types macro 1 to 4, else 0.
extern int multi_defining_message;
// A key while a chat message or macro is typed: whether it was taken.
int multi_message_input_sub(int key);
// F8: start typing a chat message; F9 to F12 send a macro, Shift+F9 to
// Shift+F12 define one.
void multi_send_message_start();
void multi_send_macro(int key);
void multi_define_macro(int key);
// Order the kill list by the scores.
void multi_sort_kill_list();
// The network game's settings and players, on a screen of their own,
// and the rows it shows (game 2: 75, game 1: 50).
void show_netgame_info(const netgame_info &netgame);
std::vector<std::string> netgame_info_rows(const netgame_info &netgame);
// The short names of the game modes, for the frame overlay.
extern const std::array<const char *, 8> GMNamesShrt;
#if VK_GAME == 2
// The drop-flag key of flag and hoard games.
void DropFlag();
#endif // VK_GAME == 2
// Tell the other players where a robot is.
void multi_send_robot_position(vcobjptridx_t robot, int force);
// Tell the other players that a robot fired gun along direction.
void multi_send_robot_fire(vcobjptridx_t robot, int gun, const vkc::vms_vector &direction);
// A boss teleported to segnum, cloaked, started or stopped its gate
// effect, or gated in a robot of robot_type.
void multi_send_boss_teleport(vcobjptridx_t boss, segnum_t segnum);
void multi_send_boss_cloak(vcobjptridx_t boss);
void multi_send_boss_start_gate(vcobjptridx_t boss);
void multi_send_boss_stop_gate(vcobjptridx_t boss);
void multi_send_boss_create_robot(vcobjptridx_t boss, int robot_type, vcobjptridx_t robot);
// Object numbers across machines. An object is named on the wire by its
// owner (a player, or -1 for objects that have one number on every
// machine) and the owner's number for it; these tables translate.
constexpr uint16_t OBJNUM_NONE_REMOTE = 65535;
extern std::array<int8_t, MAX_OBJECTS> object_owner;
extern std::array<uint16_t, MAX_OBJECTS> local_to_remote;
extern std::array<std::array<uint16_t, MAX_OBJECTS>, MAX_PLAYERS> remote_to_local;
struct remote_objnum
{
	int8_t owner;
	uint16_t objnum;
	friend bool operator==(const remote_objnum &, const remote_objnum &) = default;
};
// Forget every mapping (a level starts).
void reset_network_objects();
// The wire name of a local object: (-1, 65535) past the highest object,
// (-1, local) for one without owner.
remote_objnum objnum_local_to_remote(unsigned local);
// The local object the owner's number names: the number itself for owner
// -1 or an owner who is not a player of the game, 65535 for a number past
// the object pool, else the table's entry (65535 none).
unsigned objnum_remote_to_local(unsigned remote, int owner);
// Record that local is the owner's remote: false (nothing recorded) when
// a number is past the object pool or the owner is no player slot.
bool map_objnum_local_to_remote(unsigned local, unsigned remote, int owner);
// The local player owns its own object under the same number.
void map_objnum_local_to_local(objnum_t local);
// The ship of another player p becomes a ghost, which neither moves,
// shows nor collides (the player left or is not in the level), or a ship
// again (it joined).
void multi_make_player_ghost(unsigned p);
void multi_make_ghost_player(unsigned p);
// A ship or ghost at rest with the ship's model, mass and drag, and its
// player's textures.
void multi_reset_player_object(object &obj);
// The ship colour of player pnum: its team's in team games (0 or 1),
// else the player number.
unsigned multi_ship_colour(unsigned pnum);
// A ship draws with its colour's textures (row colour - 1 of
// multi_player_textures); colour 0 keeps the model's own.
void multi_reset_object_texture(object &obj);
// The same for the ship of every connected player, after the teams change.
void multi_reset_player_textures();
// The local player takes slot new_pnum, carrying its callsign and
// connected state there; the slot keeps its own ship.
void change_playernum_to(unsigned new_pnum);
// A network level that is not co-operative keeps only ships, ghosts,
// hostages, powerups, the reactor, placed mines and (in games with
// robots) robots; the number of ships and ghosts.
unsigned multi_delete_extra_objects();
// Whether the object goes to a player joining a game in progress.
bool multi_object_is_transferred(const object &obj);
// What a joining player is sent with the level's changed state: the kill
// goal counts and the bounty.
void multi_send_kill_goal_counts();
void multi_send_bounty();
#if VK_GAME == 2
// The thief's loot changed.
void multi_send_stolen_items();
#endif // VK_GAME == 2

// The players in the kill list's order, and how long the list shows.
extern std::array<uint8_t, MAX_PLAYERS> sorted_kills;
extern vkc::fix Show_kill_list_timer;
// Kills, scores and ranks. The host counts every kill: a client reports
// its own death to it, and every machine applies the host's account.
// The reporting player pnum of a kill message (types 5, 41 and 42).
void multi_do_kill(unsigned pnum, std::span<const uint8_t> message);
// Count the death of the ship killed, by killer (null: none known).
void multi_compute_kill(const object *killer, const object &killed);
// The first N_players entries of the kill list; returns N_players.
unsigned multi_get_kill_list(std::array<uint8_t, MAX_PLAYERS> &list);
// Show the kill list for five seconds when it is hidden.
void multi_show_player_list();
// A co-operative player's score, a new rank, the kill-goal counts.
void multi_do_score(unsigned pnum, std::span<const uint8_t> message);
void multi_do_ranking(unsigned pnum, std::span<const uint8_t> message);
void multi_send_kill_goal_counts();
void multi_do_kill_goal_counts(std::span<const uint8_t> message);
// The local lifetime count changes by delta; a new rank is told.
void multi_adjust_lifetime_ranking(int &count, int delta);
void multi_add_lifetime_killed();
// A rank above 9 is unknown (0).
int ClipRank(int rank);
// The local ship died outside a co-operative game: it keeps all keys.
void multi_do_death();
// The player of a bounty game whose kills count, and the host's word on
// a new one.
extern int Bounty_target;
void multi_new_bounty_target(unsigned pnum);
// The host draws a new target among the connected players when the one
// that killed himself or left was the target.
void multi_pick_new_bounty_target(unsigned gone);
void multi_send_bounty();
void multi_do_bounty(unsigned pnum, std::span<const uint8_t> message);
void multi_do_gmode_update(unsigned pnum, std::span<const uint8_t> message);
// A kill's name of player pnum: in team games with its team's name.
std::array<char, 20> prepare_kill_name(unsigned pnum);

// Powerups of network games. Whether powerup id may exist with the items
// allowed, less those every ship gets at spawn (granted: bits of allowed;
// by default from Netgame.SpawnGrantedItems).
bool multi_powerup_is_allowed(unsigned id, uint32_t allowed, uint32_t granted);
bool multi_powerup_is_allowed(unsigned id, uint32_t allowed);
// The items every ship gets at spawn: the host's grants
// (Netgame.SpawnGrantedItems) in a network game, none otherwise.
unsigned multi_spawn_granted_items();
// What the granted items g give a ship: its laser level, its flags, its
// primary weapons (a bit per weapon slot) and its vulcan rounds.
unsigned map_granted_flags_to_laser_level(unsigned g);
uint32_t map_granted_flags_to_player_flags(unsigned g);
uint16_t map_granted_flags_to_primary_weapon_flags(unsigned g);
uint16_t map_granted_flags_to_vulcan_ammo(unsigned g);
// The level inventory: per powerup id the count at level start, the count
// now (in the mine and, after a recount, in the ships) and how long a
// shortage has lasted.
constexpr std::size_t MULTI_INV_TYPES = 50;
struct multi_level_inv
{
	std::array<uint32_t, MULTI_INV_TYPES> Initial, Current;
	std::array<vkc::fix, MULTI_INV_TYPES> RespawnTimer;
};
extern multi_level_inv MultiLevelInv;
// A network level's objects from the game's settings: disallowed
// powerups and hostages become shield boosts, at most three cloaks and
// invulnerabilities stay, level powerups are duplicated; then the level
// inventory is counted.
void multi_prep_level_objects();
void MultiLevelInv_CountLevelPowerups();
void MultiLevelInv_InitializeCount();
void MultiLevelInv_Recount();
// Whether a used powerup of type may be put back.
bool MultiLevelInv_AllowSpawn(unsigned type);
// The host puts back one powerup of each id that has been short for 2 s;
// called every frequency of time.
void MultiLevelInv_Repopulate(vkc::fix frequency);
// The ship of player pnum takes the inventory or the powerup flags its
// player sent.
void multi_do_player_inventory(unsigned pnum, std::span<const uint8_t> message);
#if VK_GAME == 2
void multi_do_flags(unsigned pnum, std::span<const uint8_t> message);
#endif // VK_GAME == 2

#if VK_GAME == 2
// Capture the flag and hoard: a player picked up a flag or an orb, scored
// at a goal (captured a flag, delivered orbs), or dropped what it carried.
void multi_do_got_flag(std::span<const uint8_t> message);
void multi_do_got_orb(std::span<const uint8_t> message);
void multi_do_capture_bonus(unsigned pnum);
void multi_do_orb_bonus(unsigned pnum, std::span<const uint8_t> message);
void multi_send_drop_flag(objnum_t objnum, int seed);
void multi_do_drop_flag(unsigned pnum, std::span<const uint8_t> message);
// The lowest texture with a goal flag (8 blue, 16 red, 32 hoard), or -1;
// the goal segments get their goal's texture and full light.
int find_goal_texture(uint8_t flag);
void multi_apply_goal_textures();
// The HUD's orb icons of a hoard game, for low and high resolution, from
// the hoard data; without pixels while it is not loaded.
extern std::array<vkc::grs_bitmap, 2> Orb_icons;

// The hoard data file "hoard.ham": the orb's animation, the hoard goal's
// animation, the two HUD orb icons and four sounds, each picture with a
// palette of its own. A reading of its bytes views into them.
constexpr unsigned HOARD_MAX_FRAMES = 30;
constexpr unsigned HOARD_GOAL_SIZE = 64;
struct hoard_picture
{
	unsigned w, h;
	vkc::palette_array_t palette;
	std::span<const uint8_t> pixels; // w x h
};
struct hoard_file
{
	unsigned orb_frames, orb_w, orb_h;
	vkc::palette_array_t orb_palette;
	std::span<const uint8_t> orb_pixels; // the frames one after the other
	unsigned goal_frames;
	vkc::palette_array_t goal_palette;
	std::span<const uint8_t> goal_pixels; // 64 x 64 frames
	std::array<hoard_picture, 2> icons;
	// The 11 kHz and the 22 kHz samples of each sound.
	std::array<std::array<std::span<const uint8_t>, 2>, 4> sounds;
};
// Read the bytes of a hoard data file into out; false with what is wrong
// in error when a count is out of range or the file ends early.
bool hoard_file_read(std::span<const uint8_t> data, hoard_file &out, std::string &error);
// Whether a readable "hoard.ham" is in the search path (its name in any
// case); worked out once, and again after hoard_equipped_forget. A file
// that cannot be read is named on the console and counts as missing.
bool HoardEquipped();
void hoard_equipped_forget();

// What the hoard data added to the game tables: the bitmaps of its frames
// from bm_idx (-1 none), its sounds from snd_idx (-1 none), and the clip,
// effect and texture it appended (-1 none).
struct hoard_resources_type
{
	int bm_idx = -1, snd_idx = -1;
	int vclip = -1, effect = -1, texture = -1;
	unsigned bitmaps = 0;
	std::vector<uint8_t> frames;                    // the pixels of every frame
	std::array<std::vector<uint8_t>, 4> sound_data; // the samples of each sound
	std::array<uint8_t, 4> sounds_before{}, alt_sounds_before{};
	int32_t orb_vclip_before = 0, orb_hit_sound_before = 0;
	// Free the frames, sounds and icons, give the table entries back while
	// nothing was appended after them, and mark none.
	void reset();
	~hoard_resources_type();
};
extern hoard_resources_type hoard_resources;
// Load "hoard.ham" into the game tables for a hoard level: the orb's clip
// (the orb powerup shows it), the hoard goal texture animated by a new
// effect (when the tables have a blue goal texture to take its properties
// from), the HUD orb icons and the orb sounds. A missing or bad file, or
// tables without room, leave the hoard data unloaded, with a message on
// the console.
void init_hoard_data();
#endif // VK_GAME == 2

// Chat. The line waiting to be sent (-1: none, 100: to everybody) and the
// typing position in Network_message.
extern int Network_message_reciever, multi_message_index;
// Send Network_message, or a typing state.
void multi_send_message();
void multi_send_msgsend_state(msgsend_state_t state);
void multi_do_message(std::span<const uint8_t> message);
void multi_do_msgsend_state(std::span<const uint8_t> message);
// The typed line is finished: a slash command or a line to send.
void multi_send_message_end();
// Tell the sender who will get an addressed line.
void multi_message_feedback();

// Saving and restoring a co-operative game, which only the host may ask
// for: the save and load keys of a network game (refused on the HUD for a
// client, while a player is dead or not in the level, or while two players
// share a callsign), the messages that ask every machine to save into or
// restore from a slot (0 to 9) under a game id, and each machine's own
// part. A restore whose file is missing or of another game or mission
// changes nothing and tells the player to rejoin; false then.
void multi_initiate_save_game();
void multi_initiate_restore_game();
void multi_send_save_game(unsigned slot, uint32_t id, const char *desc);
void multi_send_restore_game(unsigned slot, uint32_t id);
void multi_save_game(unsigned slot, uint32_t id, const char *desc);
bool multi_restore_game(unsigned slot, uint32_t id);
void multi_do_save_game(unsigned pnum, std::span<const uint8_t> message);
void multi_do_restore_game(unsigned pnum, std::span<const uint8_t> message);
// The local player's file of a slot, and a new game id from the timer's
// value and the players' callsigns (never 0).
std::string multi_save_file_name(unsigned slot);
uint32_t multi_new_save_game_id(uint64_t now);

// An object to its 264-byte record (fields the object's kinds do not use
// keep what the record held) and a record back into an object; times in
// the record are relative to GameTime64 at writing, and a reactor gets its
// gun points again.
void multi_object_to_object_rw(const object &obj, object_rw &rw);
void multi_object_rw_to_object(const object_rw &rw, object &obj);

} // namespace vks

// A co-operative game (a bit of Game_mode).
constexpr int GM_MULTI_COOP = 0x10;
// A team game.
constexpr int GM_TEAM = 0x100;
#if VK_GAME == 2
// Capture the flag and hoard games.
constexpr int GM_CAPTURE = 0x200;
constexpr int GM_HOARD = 0x400;
// A bounty game: only kills of and by one player count.
constexpr int GM_BOUNTY = 0x800;
#else
constexpr int GM_BOUNTY = 0x200;
#endif // VK_GAME == 2
