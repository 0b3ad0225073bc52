// The game-1 text bitmap table ("BITMAPS.TBL", or scrambled "BITMAPS.BIN")
// over the generated game-1 archive and its model files; the first input
// byte chooses the encoded file (bit 0) and the shareware format (bit 1).
// Whatever the table says, what it leaves in the tables stays inside them:
// counts within their capacities, every bitmap, sound and object-bitmap
// number inside its table.
#include "fuzz.h"

#include "bm.h"
#include "bmread.h"
#include "gamedata-files.h"
#include "gen-text.h"
#include "gen-vn1.h"
#include "piggy.h"
#include "polyobj.h"
#include "robot.h"
#include "vclip.h"
#include "weapon.h"

using namespace vks;

std::vector<vkgen::bytes> vkfuzz::seeds()
{
	return {
	    vkfuzz::with_selector(0, vkgen::text_file(vkgen::vn1_sample_tbl_lines(false), false)),
	    vkfuzz::with_selector(1, vkgen::text_file(vkgen::vn1_sample_tbl_lines(false), true)),
	    vkfuzz::with_selector(2, vkgen::text_file(vkgen::vn1_sample_tbl_lines(true), false)),
	};
}

void vkfuzz::run(std::span<const uint8_t> in)
{
	const auto [sel, rest] = vkfuzz::select(in);
	auto files = vkfuzz::vn1_archive_files();
	files.push_back({(sel & 1) ? "BITMAPS.BIN" : "BITMAPS.TBL", vkgen::bytes(rest.begin(), rest.end())});
	const vkfuzz::memory_files mounted(files);
	vkfuzz::gamedata_guard guard;
	init_polygon_models();
	if (!properties_init())
		return;
	gamedata_read_tbl((sel & 2) ? 1 : 0);
	vkfuzz::check(NumTextures <= VN1_MAX_TEXTURES, "textures within the table", std::to_string(NumTextures));
	for (unsigned i = 0; i < NumTextures; ++i)
		vkfuzz::check(Textures[i].index < Num_bitmap_files, "a texture is a registered bitmap", std::to_string(i));
	for (unsigned i = 0; i < VCLIP_MAXNUM; ++i)
	{
		const vclip &c = Vclip[i];
		if (c.num_frames == UINT32_MAX)
			continue;
		vkfuzz::check(c.num_frames <= VCLIP_MAX_FRAMES, "a clip's frames within the clip", std::to_string(i));
		for (unsigned f = 0; f < c.num_frames; ++f)
			vkfuzz::check(c.frames[f].index < Num_bitmap_files, "a clip frame is a registered bitmap", std::to_string(i));
	}
	for (unsigned i = 0; i < VN1_MAX_SOUNDS; ++i)
		vkfuzz::check(Sounds[i] == 255 || Sounds[i] < Num_sound_files, "a sound number names a registered sound", std::to_string(i));
	vkfuzz::check(N_robot_types <= MAX_ROBOT_TYPES && N_weapon_types <= MAX_WEAPON_TYPES, "robots and weapons within their tables");
	vkfuzz::check(N_polygon_models <= VN1_MAX_POLYGON_MODELS, "models within the table", std::to_string(N_polygon_models));
	vkfuzz::check(N_ObjBitmaps <= VN1_MAX_OBJ_BITMAPS && N_ObjBitmapPtrs <= VN1_MAX_OBJ_BITMAPS, "object bitmaps within the table");
	for (unsigned i = 0; i < N_ObjBitmapPtrs; ++i)
		vkfuzz::check(ObjBitmapPtrs[i] < VN1_MAX_OBJ_BITMAPS, "an object bitmap pointer within the table", std::to_string(i));
	vkfuzz::check(Num_total_object_types <= MAX_OBJTYPE, "object types within the table", std::to_string(Num_total_object_types));
}
