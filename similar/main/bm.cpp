/*
 * The game tables.
 *
 * Every count and index in the game-table files is checked against the
 * table it fills when it is read: a bad one stops the program with a
 * message naming the file, so that no later use reads or writes outside a
 * table. The game-2 table files are read in game2/main/bm_ham.cpp, the
 * game-1 tables in game1/main/bmread.cpp.
 */
#include "bm.h"
#include "bm-local.h"

#include "args.h"
#include "cntrlcen.h"
#include "console.h"
#include "errors.h"
#include "endlevel.h"
#include "iff.h"
#include "palette.h"
#include "piggy.h"
#include "rle.h"

#if VK_GAME == 1
#include "bmread.h"
#include "custom.h"
#include "piggysnd.h"
#endif // VK_GAME == 1

#include <cstring>
#include <vector>

namespace vks
{

std::array<bitmap_index, MAX_TEXTURES> Textures;
std::array<tmap_info, MAX_TEXTURES> TmapInfo;
unsigned NumTextures;
std::array<uint8_t, MAX_SOUNDS> Sounds, AltSounds;
unsigned Num_sound_numbers;
std::array<bitmap_index, MAX_GAUGE_BMS> Gauges, Gauges_hires;
unsigned Num_gauges;
std::array<bitmap_index, MAX_OBJ_BITMAPS> ObjBitmaps;
std::array<uint16_t, MAX_OBJ_BITMAPS> ObjBitmapPtrs;
unsigned N_ObjBitmaps;
std::array<bitmap_index, N_COCKPIT_BITMAPS> cockpit_bitmap;
unsigned Num_cockpits;
std::array<int32_t, MAX_POLYGON_MODELS> Dying_modelnums, Dead_modelnums;
int First_multi_bitmap_num;
int Marker_model_num;
int exit_modelnum, destroyed_exit_modelnum;
unsigned extra_bitmap_num;
int Robot_replacements_loaded;

namespace
{

constexpr char src[] = "similar/main/bm";

} // namespace

namespace bm
{

unsigned read_count(serial::byte_reader &f, std::size_t capacity, const char *what, const char *filename)
{
	const int32_t n = f.le_s32();
	if (n < 0 || static_cast<std::size_t>(n) > capacity)
		Error(src, __LINE__, __func__, "Bad number of %s (%d) in <%s>: the table holds %zu", what, n, filename, capacity);
	return static_cast<unsigned>(n);
}

void index_out_of_range(long value, const char *what, const char *filename)
{
	Error(src, __LINE__, "check_index", "%s %ld out of range in <%s>", what, value, filename);
}

void check_vclip(const vclip &vc, const char *what, const char *filename)
{
	if (vc.num_frames > VCLIP_MAX_FRAMES)
		Error(src, __LINE__, __func__, "%s has %u frames in <%s>: at most %zu", what, vc.num_frames, filename, VCLIP_MAX_FRAMES);
	for (unsigned f = 0; f < vc.num_frames; ++f)
		check_bitmap(vc.frames[f], what, filename);
}

const jointlist *bad_joint_list(const robot_info &r)
{
	// Every list is looked at without a branch: a negative count or
	// offset, or an end past the table, leaves the sign bit set. Only a
	// table with a bad one is walked again to find it.
	int bad = 0;
	for (const auto &gun : r.anim_states)
		for (const jointlist &jl : gun)
			bad |= jl.n_joints | jl.offset | (static_cast<int>(MAX_ROBOT_JOINTS) - (jl.offset + jl.n_joints));
	if (bad >= 0)
		return nullptr;
	for (const auto &gun : r.anim_states)
		for (const jointlist &jl : gun)
			if (jl.n_joints < 0 || jl.offset < 0 || static_cast<std::size_t>(jl.offset) + static_cast<std::size_t>(jl.n_joints) > MAX_ROBOT_JOINTS)
				return &jl;
	return nullptr;
}

void check_robot(const robot_info &r, const char *filename)
{
	if (r.n_guns > MAX_GUNS)
		Error(src, __LINE__, __func__, "A robot has %u guns in <%s>: at most %zu", r.n_guns, filename, MAX_GUNS);
	if (const jointlist *const jl = bad_joint_list(r))
		Error(src, __LINE__, __func__, "Robot joints %d to %d out of range in <%s>", jl->offset, jl->offset + jl->n_joints, filename);
}

bool model_size_ok(const polymodel &pm)
{
	return pm.n_models <= MAX_SUBMODELS && pm.model_data_size >= 0 && pm.model_data_size <= MAX_POLYGON_MODEL_DATA_SIZE;
}

const int32_t *bad_submodel_offset(const polymodel &pm)
{
	for (unsigned k = 0; k < pm.n_models && k < MAX_SUBMODELS; ++k)
		if (pm.submodel_ptrs[k] < 0 || pm.submodel_ptrs[k] >= pm.model_data_size)
			return &pm.submodel_ptrs[k];
	return nullptr;
}

namespace
{

void check_model(const polymodel &pm, const char *filename)
{
	if (!model_size_ok(pm))
		Error(src, __LINE__, "read_model", "Bad polygon model (%u sub-objects, %d bytes) in <%s>", pm.n_models, pm.model_data_size, filename);
	if (const int32_t *const at = bad_submodel_offset(pm))
		Error(src, __LINE__, "read_model", "Bad polygon model sub-object offset %d in <%s>", *at, filename);
}

} // namespace

void read_model(polymodel &pm, serial::byte_reader &f, const char *filename)
{
	polymodel_read(&pm, f);
	check_model(pm, filename);
}

void read_model(polymodel &pm, PHYSFS_File *fp, const char *filename)
{
	polymodel_read(&pm, fp);
	check_model(pm, filename);
}

void read_reactors(serial::byte_reader &f, unsigned n, const char *filename)
{
	reactor_read_n(f, partial_range(Reactors, n));
	for (unsigned i = 0; i < n; ++i)
		if (Reactors[i].n_guns < 0 || static_cast<std::size_t>(Reactors[i].n_guns) > MAX_CONTROLCEN_GUNS)
			Error(src, __LINE__, __func__, "A reactor has %d guns in <%s>: at most %zu", Reactors[i].n_guns, filename, MAX_CONTROLCEN_GUNS);
}

void cut_short(const char *filename, std::size_t at)
{
	Error(src, __LINE__, __func__, "<%s> ends at byte %zu, inside its tables", filename, at);
}

} // namespace bm

void bm_free_extra_objbitmaps()
{
	for (unsigned i = Num_bitmap_files; i < extra_bitmap_num && i < MAX_BITMAP_FILES; ++i)
	{
		if (N_ObjBitmaps)
			--N_ObjBitmaps;
		gr_free_bitmap_data(GameBitmaps[i]);
		gr_init_bitmap_data(GameBitmaps[i]);
	}
	extra_bitmap_num = Num_bitmap_files;
}

void bm_free_extra_models()
{
	const unsigned first = std::min<unsigned>(exit_modelnum < 0 ? 0 : static_cast<unsigned>(exit_modelnum), N_D2_POLYGON_MODELS);
	for (unsigned i = first; i < N_polygon_models && i < MAX_POLYGON_MODELS; ++i)
		free_model(&Polygon_models[i]);
	if (first < N_polygon_models)
		N_polygon_models = first;
}

unsigned next_extra_bitmap_slot(const char *name)
{
	if (extra_bitmap_num < Num_bitmap_files)
		extra_bitmap_num = Num_bitmap_files;
	if (extra_bitmap_num >= MAX_BITMAP_FILES)
		Error(src, __LINE__, __func__, "No room for the extra bitmap <%s>", name);
	return extra_bitmap_num;
}

int read_extra_bitmap_iff(const char *filename)
{
	const unsigned slot = next_extra_bitmap_slot(filename);
	grs_bitmap &n = GameBitmaps[slot];
	gr_init_bitmap_data(n);
	palette_array_t newpal;
	const int iff_error = iff_read_bitmap(filename, n, &newpal);
	if (iff_error != IFF_NO_ERROR)
	{
		con_printf(CON_DEBUG, "Error loading exit model bitmap <%s> - IFF error: %s", filename, iff_errormsg(iff_error));
		return 0;
	}
	const unsigned transparent = iff_has_transparency ? static_cast<unsigned>(iff_transparent_color) : 256;
	gr_remap_bitmap_good(n, newpal, transparent, 254);
	n.avg_color = 0;
	++extra_bitmap_num;
	return static_cast<int>(slot);
}

grs_bitmap *bm_load_extra_objbitmap(const char *name)
{
	if (N_ObjBitmaps >= MAX_OBJ_BITMAPS)
		Error(src, __LINE__, __func__, "No room for the object bitmap <%s>", name);
	int bitmap_num = read_extra_bitmap_iff(name);
	if (!bitmap_num)
	{
		std::array<char, 13> name2{};
		std::strncpy(name2.data(), name, name2.size() - 1);
		if (char *const dot = std::strrchr(name2.data(), '.'))
			*dot = 0;
		bitmap_num = read_extra_bitmap_vn1_pig(name2.data());
	}
	if (!bitmap_num)
		return nullptr;
	grs_bitmap *const n = &GameBitmaps[bitmap_num];
	if (n->bm_w != 64 || n->bm_h != 64)
		Error(src, __LINE__, __func__, "Bitmap <%s> is not 64x64", name);
	ObjBitmaps[N_ObjBitmaps].index = static_cast<uint16_t>(bitmap_num);
	ObjBitmapPtrs[N_ObjBitmaps] = static_cast<uint16_t>(N_ObjBitmaps);
	++N_ObjBitmaps;
	return n;
}

void compute_average_rgb(grs_bitmap *bm, std::array<fix, 3> &rgb)
{
	rgb = {0, 0, 0};
	if (!bm->bm_data || !bm->bm_w || !bm->bm_h)
		return;
	// How often each colour occurs, then the colours' sums. Four tables
	// counted in turn, so that a run of one colour does not wait on each
	// increment.
	std::array<std::array<uint32_t, 256>, 4> tables{};
	const auto count = [&tables](const uint8_t *p, std::size_t n)
	{
		std::size_t i = 0;
		for (; i + 4 <= n; i += 4)
		{
			++tables[0][p[i]];
			++tables[1][p[i + 1]];
			++tables[2][p[i + 2]];
			++tables[3][p[i + 3]];
		}
		for (; i < n; ++i)
			++tables[0][p[i]];
	};
	// The pixels of one compressed row as gr_rle_decode would write them
	// into a line of w, counted without writing them: a run at once.
	const auto count_rle_row = [&tables](const uint8_t *src, const uint8_t *const src_end, const unsigned w)
	{
		unsigned n = 0;
		for (;;)
		{
			while (src < src_end && *src < RLE_CODE)
			{
				if (n >= w)
					return;
				++tables[n & 3][*src++];
				++n;
			}
			if (src >= src_end || *src == RLE_CODE)
				return;
			const unsigned run = *src & NOT_RLE_CODE;
			if (src_end - src < 2 || w - n < run)
				return;
			tables[n & 3][src[1]] += run;
			n += run;
			src += 2;
		}
	};
	const unsigned w = bm->bm_w, h = bm->bm_h;
	if (bm->bm_flags & BM_FLAG_RLE)
	{
		const uint8_t *const block = bm->bm_data;
		const uint8_t *const block_end = block + gr_rle_block_size(*bm);
		const bool big = bm->bm_flags & BM_FLAG_RLE_BIG;
		const uint8_t *row = block + 4 + h * (big ? 2 : 1);
		for (unsigned y = 0; y < h && row < block_end; ++y)
		{
			const unsigned size = big ? serial::byte_reader(block + 4 + 2 * y, 2).le_u16() : block[4 + y];
			const uint8_t *const row_end = std::min(row + size, block_end);
			count_rle_row(row, row_end, w);
			row = row_end;
		}
	}
	else if (static_cast<unsigned>(bm->bm_rowsize) == w)
		count(bm->bm_data, static_cast<std::size_t>(w) * h);
	else
	{
		for (unsigned y = 0; y < h; ++y)
			count(bm->bm_data + static_cast<std::size_t>(y) * bm->bm_rowsize, w);
	}
	std::array<uint32_t, 256> counts;
	for (unsigned c = 0; c < 256; ++c)
		counts[c] = tables[0][c] + tables[1][c] + tables[2][c] + tables[3][c];
	// Transparent and grey pixels do not count.
	std::array<int64_t, 3> sum{};
	for (unsigned c = 0; c < 255; ++c)
	{
		const rgb_t &p = gr_palette[c];
		if (!counts[c] || (p.r == p.g && p.g == p.b))
			continue;
		sum[0] += int64_t{counts[c]} * p.r;
		sum[1] += int64_t{counts[c]} * p.g;
		sum[2] += int64_t{counts[c]} * p.b;
	}
	for (unsigned k = 0; k < 3; ++k)
		rgb[k] = static_cast<fix>(static_cast<uint32_t>(sum[k]));
}

int gamedata_init()
{
	init_polygon_models();
	init_endlevel();
#if VK_GAME == 1
	// The game-1 tables come from its bitmap archive, or from its text
	// bitmap table when properties_init says so (2: the shareware data).
	const int r = properties_init();
	if (r)
		gamedata_read_tbl(r == 2);
	piggy_read_sounds(r == 2);
#else
	if (!properties_init())
		Error_puts(src, __LINE__, __func__, "Cannot open ham file\n");
	piggy_read_sounds();
#endif // VK_GAME == 1
	return 0;
}

void gamedata_close()
{
#if VK_GAME == 1
	// A level's replacement models go back before the models are freed.
	custom_close();
#endif // VK_GAME == 1
	free_polygon_models();
	bm_free_extra_objbitmaps();
	free_endlevel_data();
	rle_cache_close();
	piggy_close();
#if VK_GAME == 1
	bm_close_tbl();
#endif // VK_GAME == 1
}

} // namespace vks
