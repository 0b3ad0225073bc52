/*
 * Polygon models: the model records of the game tables, model files
 * (chunks of sub-objects, guns, animation angles and byte code), the
 * alignment of the byte code, and drawing a model at a position.
 *
 * A model file is read whole and every chunk, count and index in it is
 * checked before use; a bad file stops the program with a message naming
 * it. The byte code itself is checked by the interpreter's walks.
 */
#include "polyobj.h"
#include "serial.h"

#include "bm.h"
#include "cntrlcen.h"
#include "console.h"
#include "errors.h"
#include "palette.h"
#include "partial_range.h"
#include "physfs-serial.h"
#include "robot.h"
#include "vecmat-serial.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace vks
{

// Slots below N_polygon_models are in use. load_polygon_model fills the next slot and raises the
// count only once the model has passed its checks.
std::array<polymodel, MAX_POLYGON_MODELS> Polygon_models;
unsigned N_polygon_models;
std::array<d_fname, MAX_POLYGON_MODELS> Pof_names;

namespace
{

// The 734-byte header of the game tables.
struct polymodel_rw
{
	// A reference, so reading a message into the wrapper writes straight into the model.
	polymodel &pm;
};
[[maybe_unused]] auto udt_to_message(polymodel_rw &r)
{
	polymodel &p = r.pm;
	// The order of the arguments is the order of the fields in the record, and pad<4> steps over
	// four bytes that have no member here. The size assertion below would not notice two fields of
	// the same size being swapped.
	return serial::make_message(p.n_models, p.model_data_size, serial::pad<4>(), p.submodel_ptrs, p.submodel_offsets, p.submodel_norms, p.submodel_pnts, p.submodel_rads, p.submodel_parents, p.submodel_mins, p.submodel_maxs, p.mins, p.maxs, p.rad, p.n_textures, p.first_texture, p.simpler_model);
}
static_assert(serial::message_type<polymodel_rw>::maximum_size == POLYMODEL_RECORD_SIZE);

constexpr char src[] = "similar/main/polyobj";

// The rotated points of the model being drawn.
polygon_model_points robot_points;

// Model files: "BSPO", a version, then chunks of a 4-character id and a
// length.
constexpr char POF_SIGNATURE[4] = {'B', 'S', 'P', 'O'};
constexpr int PF_MIN_VERSION = 6, PF_MAX_VERSION = 8;

// Reads of a model file that stop the program, naming the file, at its
// end instead of reading past it.
class pof_reader
{
      public:
	// A view only: the caller's buffer has to outlive the reader.
	std::span<const uint8_t> d;
	// Stays at or below d.size(), because reads go through need() and chunk ends are checked
	// first. left() relies on this, as its unsigned subtraction would wrap otherwise.
	std::size_t pos = 0;
	const char *filename;
	const char *func;
	pof_reader(std::span<const uint8_t> data, const char *name, const char *caller)
	    : d(data), filename(name), func(caller)
	{
	}
	std::size_t left() const { return d.size() - pos; }
	void need(std::size_t n) const
	{
		// Compared with what is left and not as pos + n, which could wrap for a huge n.
		if (n > left())
			Error(src, __LINE__, func, "Model file <%s> ends inside a chunk", filename);
	}
	int16_t s16()
	{
		need(2);
		const int16_t v = serial::byte_reader(d.subspan(pos, 2)).le_s16();
		pos += 2;
		return v;
	}
	int32_t i32()
	{
		need(4);
		const int32_t v = serial::byte_reader(d.subspan(pos, 4)).le_s32();
		pos += 4;
		return v;
	}
	vms_vector vec()
	{
		const fix x = i32(), y = i32();
		// The initializers in braces run from left to right, so z is read after x and y. Function
		// call arguments would not guarantee that order.
		return {x, y, i32()};
	}
	vms_angvec angles()
	{
		const auto p = static_cast<fixang>(s16()), b = static_cast<fixang>(s16());
		return {p, b, static_cast<fixang>(s16())};
	}
	void skip(std::size_t n)
	{
		need(n);
		pos += n;
	}
	// The signature and the version; returns the version.
	int header()
	{
		if (d.size() < 4 || std::memcmp(d.data(), POF_SIGNATURE, 4))
			Error(src, __LINE__, func, "Bad ID in model file <%s>", filename);
		pos = 4;
		// A file that ends right after the signature gets version 0 and is refused by the range
		// test below, with the same message as an unsupported version.
		const int version = left() >= 2 ? s16() : 0;
		if (version < PF_MIN_VERSION || version > PF_MAX_VERSION)
			Error(src, __LINE__, func, "Bad version (%d) in model file <%s>", version, filename);
		return version;
	}
	// Walk the chunks: handle(id, length) reads what it wants of a chunk
	// and returns false to skip it. Version 8 files go on at the end of
	// every chunk; older ones where the handler stopped.
	template <typename F>
	void chunks(int version, F &&handle)
	{
		// Fewer than 8 bytes cannot hold a chunk header and are ignored. Each round consumes at
		// least the header, so the walk ends even over chunks of length 0.
		while (left() >= 8)
		{
			const std::size_t start = pos;
			char id[4];
			std::memcpy(id, d.data() + pos, 4);
			pos += 4;
			const int32_t len = i32();
			// The sign is tested first, since a negative length would become a huge one in the
			// cast.
			if (len < 0 || static_cast<std::size_t>(len) > left())
				Error(src, __LINE__, func, "Bad chunk length %d in model file <%s>", len, filename);
			// The length does not count the 8 header bytes: a chunk at 6 with length 20 ends at
			// 34.
			const std::size_t end = start + 8 + static_cast<std::size_t>(len);
			// The handler stands on the left of the || so that it runs for version 8 files too.
			// Its result matters only for older versions, where true means that pos already is at
			// the next chunk.
			if (!handle(id, static_cast<std::size_t>(len)) || version >= 8)
				pos = end;
		}
	}
};

bool chunk_is(const char (&id)[4], const char *name)
{
	return !std::memcmp(id, name, 4);
}

// The whole model file; a missing one stops the program.
std::vector<uint8_t> read_pof_file(const char *filename, const char *func)
{
	auto fp = PHYSFSX_openReadBuffered(filename);
	if (!fp)
		Error(src, __LINE__, func, "Can't open file <%s>", filename);
	const PHYSFS_sint64 length = PHYSFS_fileLength(fp);
	// PhysicsFS reports an unknown length as -1, which ends here as well. The limit also bounds
	// the allocation below.
	if (length < 0 || static_cast<uint64_t>(length) > MAX_POLYGON_MODEL_FILE_SIZE)
		Error(src, __LINE__, func, "Model file <%s> is too large", filename);
	std::vector<uint8_t> bytes(static_cast<std::size_t>(length));
	if (PHYSFS_readBytes(fp, bytes.data(), bytes.size()) != length)
		Error(src, __LINE__, func, "Can't read file <%s>", filename);
	return bytes;
}

std::span<const uint8_t> model_bytes_of(const polymodel &pm)
{
	// Without a buffer the span is empty whatever model_data_size says. That happens between
	// reading a table header, which sets the size, and reading the byte code.
	return {pm.model_data.get(), pm.model_data ? static_cast<std::size_t>(pm.model_data_size) : 0};
}

// Pops an instance on every way out.
class instance_scope
{
      public:
	// False when no instance was started. The destructor then pops nothing, which keeps pushes and
	// pops in balance, and the users test it before they draw.
	bool started;
	instance_scope(const vms_vector &pos, const vms_matrix *orient)
	    : started(g3_start_instance_matrix(pos, orient))
	{
	}
	~instance_scope()
	{
		if (started)
			g3_done_instance();
	}
	// A copy would pop the same instance a second time.
	instance_scope(const instance_scope &) = delete;
	instance_scope &operator=(const instance_scope &) = delete;
};

// The bounds of each sub-object's points and of the whole model, from the
// point record that starts each sub-object's byte code.
void compute_model_bounds(polymodel &pm, const char *filename)
{
	const auto data = model_bytes_of(pm);
	// These two readers check nothing themselves; the range tests below have to come before their
	// use.
	auto le16 = [&data](std::size_t at)
	{ return serial::byte_reader(data.subspan(at, 2)).le_s16(); };
	auto le32 = [&data](std::size_t at)
	{ return serial::byte_reader(data.subspan(at, 4)).le_fix(); };
	for (unsigned k = 0; k < pm.n_models; ++k)
	{
		// Cannot be negative here: check_model_file refused that, and the alignment has since
		// moved the offset along with its program.
		const auto at = static_cast<std::size_t>(pm.submodel_ptrs[k]);
		if (at + 8 > data.size())
			Error(src, __LINE__, "load_polygon_model", "Bad sub-object %u in model file <%s>", k, filename);
		const int16_t op = le16(at), count = le16(at + 2);
		if (op != OP_DEFPOINTS && op != OP_DEFP_START)
			Error(src, __LINE__, "load_polygon_model", "Bad sub-object %u in model file <%s>", k, filename);
		// The points follow a header of 4 or 8 bytes, depending on the opcode. With OP_DEFP_START
		// at 100 and 3 points, they start at 108 and end at 144.
		const std::size_t first = at + (op == OP_DEFP_START ? 8 : 4);
		// A negative count is taken as no points. The sub-object then keeps the zero bounds set by
		// read_model_file.
		const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
		if (first + 12 * n > data.size())
			Error(src, __LINE__, "load_polygon_model", "Bad sub-object %u in model file <%s>", k, filename);
		vms_vector &mn = pm.submodel_mins[k], &mx = pm.submodel_maxs[k];
		for (std::size_t i = 0; i < n; ++i)
		{
			const std::size_t p = first + 12 * i;
			const vms_vector v{le32(p), le32(p + 4), le32(p + 8)};
			if (i == 0)
			{
				mn = mx = v;
				if (k == 0)
					pm.mins = pm.maxs = v;
				continue;
			}
			mn = {std::min(mn.x, v.x), std::min(mn.y, v.y), std::min(mn.z, v.z)};
			mx = {std::max(mx.x, v.x), std::max(mx.y, v.y), std::max(mx.z, v.z)};
			vms_vector moved;
			vm_vec_add(moved, v, pm.submodel_offsets[k]);
			pm.mins = {std::min(pm.mins.x, moved.x), std::min(pm.mins.y, moved.y), std::min(pm.mins.z, moved.z)};
			pm.maxs = {std::max(pm.maxs.x, moved.x), std::max(pm.maxs.y, moved.y), std::max(pm.maxs.z, moved.z)};
		}
	}
}

// Checks of a parsed model file that keep later walks over the
// sub-object tree and the guns inside their tables.
void check_model_file(const polymodel &pm, const robot_info *r, const char *filename)
{
	// Run after the last chunk, because chunks may come in any order and these tests compare
	// values from several of them.
	if (!pm.model_data || pm.model_data_size <= 0)
		Error(src, __LINE__, "read_model_file", "No byte code in model file <%s>", filename);
	for (unsigned k = 0; k < pm.n_models; ++k)
	{
		if (pm.submodel_ptrs[k] < 0 || pm.submodel_ptrs[k] >= pm.model_data_size)
			Error(src, __LINE__, "read_model_file", "Bad sub-object %u in model file <%s>", k, filename);
		// Every sub-object hangs from sub-object 0.
		unsigned m = k, steps = 0;
		for (; m != 0 && steps <= pm.n_models; ++steps)
		{
			// Climbs towards sub-object 0. With parents 0 for sub-object 1 and 1 for sub-object 2,
			// k = 2 goes 2, 1, 0. The index is tested right after the step, before it is used for
			// the next lookup.
			m = pm.submodel_parents[m];
			if (m >= pm.n_models)
				Error(src, __LINE__, "read_model_file", "Bad parent of sub-object %u in model file <%s>", k, filename);
		}
		// Still not at the root after more steps than there are sub-objects means that the parents
		// form a loop, such as 1 and 2 naming each other.
		if (m != 0)
			Error(src, __LINE__, "read_model_file", "Bad parent of sub-object %u in model file <%s>", k, filename);
	}
	if (r)
		for (unsigned g = 0; g < r->n_guns; ++g)
			if (r->gun_submodels[g] >= std::max(pm.n_models, 1u))
				Error(src, __LINE__, "read_model_file", "Invalid gun submodel in file <%s>", filename);
}

} // namespace

void polymodel_read(polymodel *pm, PHYSFS_File *fp)
{
	// The old byte code does not belong to the new header. The model stays without any until
	// polygon_model_data_read fills it in, using the size just read.
	pm->model_data.reset();
	polymodel_rw r{*pm};
	PHYSFSX_serialize_read(fp, r);
}

void polygon_model_data_read(polymodel *pm, PHYSFS_File *fp, const char *filename)
{
	// The callers check model_data_size against the file before reading.
	const auto size = static_cast<std::size_t>(pm->model_data_size > 0 ? pm->model_data_size : 0);
	MALLOC(pm->model_data, size);
	if (size && PHYSFS_readBytes(fp, pm->model_data.get(), size) != static_cast<PHYSFS_sint64>(size))
	{
		// Drops the partly filled buffer, so the model does not keep half a program once the
		// exception has left.
		pm->model_data.reset();
		throw PHYSFSX_short_read(fp);
	}
	// An empty model draws nothing and has nothing to align.
	if (!size)
		return;
	try
	{
		// Alignment goes first because it replaces the buffer; g3_init_polygon_model has to see
		// the final bytes. Both report bad byte code by throwing, which becomes one message here.
		align_polygon_model_data(pm);
		g3_init_polygon_model(model_bytes_of(*pm));
	}
	catch (const std::runtime_error &)
	{
		Error(src, __LINE__, "polygon_model_data_read", "Bad byte code in a polygon model in <%s>", filename);
	}
}

namespace
{

// align_polygon_model_data from the byte code in old (the model's own or
// the bytes it is read from).
void align_polygon_model_bytes(polymodel *pm, const std::span<const uint8_t> old)
{
	if (old.empty())
		return;
	// The extra 500 bytes are room for padding. They are no limit, since copy_block enlarges the
	// buffer when a program reaches past its end.
	std::vector<uint8_t> work(old.size() + 500);
	chunk_list list;
	unsigned no = 0;
	// Pointers are changed in place from old to new offsets. A changed one may fall inside a
	// program copied later, and without this mark it would be moved twice.
	std::array<bool, MAX_SUBMODELS> moved{};
	// Copy the program at old_at to new_at and collect its branches; the
	// sub-object pointers into it follow it.
	auto copy_block = [&](std::size_t old_at, std::size_t new_at)
	{
		const std::size_t len = get_chunks(old, old_at, new_at, list, no);
		if (new_at + len > work.size())
			work.resize(new_at + len);
		std::memcpy(work.data() + new_at, old.data() + old_at, len);
		for (unsigned k = 0; k < pm->n_models && k < MAX_SUBMODELS; ++k)
		{
			const auto p = static_cast<std::size_t>(pm->submodel_ptrs[k]);
			if (!moved[k] && pm->submodel_ptrs[k] >= 0 && p >= old_at && p < old_at + len)
			{
				// Keeps the distance from the start of the program: 210 in a block copied from 200
				// to 204 becomes 214.
				pm->submodel_ptrs[k] = static_cast<int32_t>(p - old_at + new_at);
				moved[k] = true;
			}
		}
	};
	// Read from the old bytes, as the offsets in work are rewritten along the way. The value
	// counts from old_base.
	auto branch_value = [&old](const chunk &c)
	{ return serial::byte_reader(old.subspan(c.old_base + c.offset, 2)).le_s16(); };
	// Copies the program at offset 0, whose branches are the first entries of the list. The loop
	// below then works until the list is empty.
	copy_block(0, 0);
	std::size_t total_correction = 0;
	// A model's programs form a tree: each branch is followed once, and
	// there is at most one per 16 bytes of byte code.
	std::size_t budget = old.size() / 16 + 1;
	while (no)
	{
		// Damaged byte code could branch back to itself and keep the list filled for ever; the
		// budget turns that into an error.
		if (!budget--)
			throw std::runtime_error("invalid polygon model");
		// The branch whose target comes first in the old data.
		unsigned lowest = 0;
		// Padding in front of a program pushes back what lies behind it. Taking targets in their
		// old order means that the branches still waiting are the ones whose targets have to move
		// too.
		for (unsigned i = 1; i < no; ++i)
			if (static_cast<std::ptrdiff_t>(list[i].old_base) + branch_value(list[i]) < static_cast<std::ptrdiff_t>(list[lowest].old_base) + branch_value(list[lowest]))
				lowest = i;
		const chunk c = list[lowest];
		// The last entry fills the gap. The order of the list does not matter, as it is searched
		// anew each round.
		list[lowest] = list[--no];
		const int16_t value = branch_value(c);
		const std::size_t old_target = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(c.old_base) + value);
		// The correction is the padding put in since this branch was listed. With new_base 100,
		// value 30 and no correction the target is 130; 2 bytes of padding make it 132, and 32 is
		// stored as the branch offset.
		const std::ptrdiff_t new_target_signed = static_cast<std::ptrdiff_t>(c.new_base) + c.correction + value;
		if (new_target_signed < 0)
			throw std::runtime_error("invalid polygon model");
		auto new_target = static_cast<std::size_t>(new_target_signed);
		if (const std::size_t misalign = new_target & 3)
		{
			const auto pad = static_cast<int16_t>(4 - misalign);
			new_target += static_cast<std::size_t>(pad);
			for (unsigned i = 0; i < no; ++i)
			{
				// Tested before adding, because the sum is stored in 16 bits and would otherwise
				// change its sign.
				if (list[i].correction > INT16_MAX - pad)
					throw std::runtime_error("invalid polygon model");
				list[i].correction = static_cast<int16_t>(list[i].correction + pad);
			}
			total_correction += static_cast<std::size_t>(pad);
		}
		const std::ptrdiff_t new_offset = static_cast<std::ptrdiff_t>(new_target) - static_cast<std::ptrdiff_t>(c.new_base);
		// The branch field in the byte code is a signed 16-bit number, so padding can push a
		// target out of its reach.
		if (new_offset < INT16_MIN || new_offset > INT16_MAX)
			throw std::runtime_error("invalid polygon model");
		const auto o = static_cast<uint16_t>(new_offset);
		// Written byte by byte, low byte first, which gives the file's byte order on any host.
		work[c.new_base + c.offset] = static_cast<uint8_t>(o);
		work[c.new_base + c.offset + 1] = static_cast<uint8_t>(o >> 8);
		copy_block(old_target, new_target);
	}
	const std::size_t new_size = old.size() + total_correction;
	if (new_size > static_cast<std::size_t>(MAX_POLYGON_MODEL_DATA_SIZE))
		throw std::runtime_error("invalid polygon model");
	// Makes sure that the copy below can read new_size bytes; bytes no program was copied to are
	// zero.
	work.resize(std::max(work.size(), new_size));
	RAIIdmem<uint8_t[]> aligned;
	MALLOC(aligned, new_size);
	std::memcpy(aligned.get(), work.data(), new_size);
	// Replaced only at the very end, because old may be a view of this same buffer. An exception
	// before this leaves the old byte code in place, although some submodel_ptrs may already have
	// changed.
	pm->model_data = std::move(aligned);
	pm->model_data_size = static_cast<int32_t>(new_size);
}

} // namespace

void align_polygon_model_data(polymodel *pm)
{
	align_polygon_model_bytes(pm, model_bytes_of(*pm));
}

void read_model_file(polymodel *pm, std::span<const uint8_t> file, const char *filename, robot_info *r)
{
	pof_reader f(file, filename, "read_model_file");
	const int version = f.header();
	// Clears what an earlier model may have left in the slot. The texture fields and simpler_model
	// are not touched here; load_polygon_model sets them.
	pm->model_data.reset();
	pm->n_models = 0;
	pm->model_data_size = 0;
	pm->submodel_ptrs = {};
	pm->submodel_offsets = pm->submodel_norms = pm->submodel_pnts = pm->submodel_mins = pm->submodel_maxs = {};
	pm->submodel_rads = {};
	// Marks a missing parent. A sub-object other than 0 that no SOBJ chunk describes keeps this
	// value, and check_model_file refuses it as an index.
	pm->submodel_parents.fill(0xff);
	pm->mins = pm->maxs = {};
	pm->rad = 0;
	f.chunks(version, [&](const char(&id)[4], std::size_t len)
	         {
		if (chunk_is(id, "OHDR"))
		{
			const int32_t n = f.i32();
			if (n < 0 || static_cast<std::size_t>(n) > MAX_SUBMODELS)
				Error(src, __LINE__, "read_model_file", "Bad number of sub-objects (%d) in model file <%s>", n, filename);
			pm->n_models = static_cast<uint32_t>(n);
			pm->rad = f.i32();
			// The file's bounds are recomputed from the points.
			f.vec();
			f.vec();
			// The bounds had to be read although they are dropped: in versions 6 and 7 the next
			// chunk starts where these reads stop.
			return true;
		}
		if (chunk_is(id, "SOBJ"))
		{
			const int16_t k = f.s16();
			// Held against the size of the tables and not n_models, so that a SOBJ chunk may come
			// before OHDR.
			if (k < 0 || static_cast<std::size_t>(k) >= MAX_SUBMODELS)
				Error(src, __LINE__, "read_model_file", "Bad sub-object number %d in model file <%s>", k, filename);
			// A parent of -1 in the file is stored as 255.
			pm->submodel_parents[k] = static_cast<uint8_t>(f.s16());
			pm->submodel_norms[k] = f.vec();
			pm->submodel_pnts[k] = f.vec();
			pm->submodel_offsets[k] = f.vec();
			pm->submodel_rads[k] = f.i32();
			// Checked later by check_model_file, since the byte code it points into may not have
			// been read yet.
			pm->submodel_ptrs[k] = f.i32();
			return true;
		}
		if (chunk_is(id, "GUNS"))
		{
			if (!r)
				return false;
			const int16_t n = f.s16();
			if (n < 0 || static_cast<std::size_t>(n) > MAX_GUNS)
				Error(src, __LINE__, "read_model_file", "Bad number of guns (%d) in model file <%s>", n, filename);
			r->n_guns = static_cast<uint8_t>(n);
			for (int i = 0; i < n; ++i)
			{
				const int16_t g = f.s16();
				if (g < 0 || static_cast<std::size_t>(g) >= MAX_GUNS)
					Error(src, __LINE__, "read_model_file", "Bad gun number %d in model file <%s>", g, filename);
				const int16_t sub = f.s16();
				if (sub < 0 || static_cast<std::size_t>(sub) >= MAX_SUBMODELS)
					Error(src, __LINE__, "read_model_file", "Invalid gun submodel in file <%s>", filename);
				r->gun_submodels[g] = static_cast<uint8_t>(sub);
				r->gun_points[g] = f.vec();
				// From version 7 on a second vector follows each gun point. Robots have no use for
				// it, but it must be consumed to reach the next gun.
				if (version >= 7)
					f.vec();
			}
			return true;
		}
		if (chunk_is(id, "ANIM"))
		{
			if (!r)
				return false;
			robot_anim_angles anim_angs{};
			const int16_t frames = f.s16();
			if (frames < 0 || static_cast<std::size_t>(frames) > anim_angs.size())
				Error(src, __LINE__, "read_model_file", "Bad number of animation frames (%d) in model file <%s>", frames, filename);
			const auto states = partial_range(anim_angs, static_cast<std::size_t>(frames));
			// The file holds all frames of one sub-object before the next sub-object, while the
			// table is indexed by frame first. The loop depends on n_models, so OHDR has to come
			// before ANIM.
			for (unsigned m = 0; m < pm->n_models; ++m)
				for (auto &state : states)
					state[m] = f.angles();
			robot_set_angles(r, pm, anim_angs);
			return true;
		}
		if (chunk_is(id, "TXTR"))
		{
			// The texture names come from the tables.
			for (int16_t n = f.s16(); n > 0; --n)
			{
				const auto *const begin = f.d.data() + f.pos;
				const auto *const zero = static_cast<const uint8_t *>(std::memchr(begin, 0, f.left()));
				// No terminator in the rest of the file: asking for one byte more than is left
				// ends in the usual error message.
				if (!zero)
					f.need(f.left() + 1);
				f.skip(static_cast<std::size_t>(zero - begin) + 1);
			}
			return true;
		}
		if (chunk_is(id, "IDTA"))
		{
			if (len > static_cast<std::size_t>(MAX_POLYGON_MODEL_DATA_SIZE))
				Error(src, __LINE__, "read_model_file", "Byte code too large in model file <%s>", filename);
			pm->model_data_size = static_cast<int32_t>(len);
			// At least one byte is allocated, and an empty chunk is left for check_model_file to
			// refuse by its size of 0.
			MALLOC(pm->model_data, len ? len : 1);
			std::memcpy(pm->model_data.get(), f.d.data() + f.pos, len);
			f.skip(len);
			return true;
		}
		// Unknown chunks are skipped by their length, in old versions too.
		return false; });
	// Must come before the alignment, which trusts neither more nor less than n_models and the
	// sub-object pointers tested here.
	check_model_file(*pm, r, filename);
	try
	{
		align_polygon_model_data(pm);
	}
	catch (const std::runtime_error &)
	{
		Error(src, __LINE__, "read_model_file", "Bad byte code in model file <%s>", filename);
	}
}

void read_model_file(polymodel *pm, const char *filename, robot_info *r)
{
	const auto bytes = read_pof_file(filename, "read_model_file");
	read_model_file(pm, bytes, filename, r);
}

int load_polygon_model(const char *filename, int n_textures, int first_texture, robot_info *r)
{
	if (N_polygon_models >= MAX_POLYGON_MODELS)
		Error(src, __LINE__, __func__, "No room for the model <%s>", filename);
	const unsigned m = N_polygon_models;
	// At most 12 characters are kept, the length of a name with 8 characters, a dot and 3 more.
	Pof_names[m].copy_if(filename, std::min<std::size_t>(std::strlen(filename), 12));
	polymodel &pm = Polygon_models[m];
	read_model_file(&pm, filename, r);
	compute_model_bounds(pm, filename);
	int highest;
	try
	{
		// Returns the highest texture number the byte code uses. Error does not return, so highest
		// has a value after the try block.
		highest = g3_init_polygon_model(model_bytes_of(pm));
	}
	catch (const std::runtime_error &)
	{
		Error(src, __LINE__, __func__, "Bad byte code in model file <%s>", filename);
	}
	// Texture numbers start at 0: a model given 3 textures must use 2 as its highest, and one
	// given none must yield -1.
	if (highest != n_textures - 1)
		Error(src, __LINE__, __func__, "Model <%s> references %d textures but specifies %d.", filename, highest + 1, n_textures);
	pm.n_textures = static_cast<uint8_t>(n_textures);
	pm.first_texture = static_cast<uint16_t>(first_texture);
	pm.simpler_model = 0;
	// Raised last, so draw_polygon_model ignores the number until the model is complete.
	++N_polygon_models;
	return static_cast<int>(m);
}

void read_model_guns(std::span<const uint8_t> file, const char *filename, reactor &r)
{
	pof_reader f(file, filename, "read_model_guns");
	const int version = f.header();
	f.chunks(version, [&](const char(&id)[4], std::size_t)
	         {
		if (!chunk_is(id, "GUNS"))
			return false;
		const int16_t n = f.s16();
		if (n < 0 || static_cast<std::size_t>(n) > MAX_CONTROLCEN_GUNS)
			Error(src, __LINE__, "read_model_guns", "Bad number of guns (%d) in model file <%s>", n, filename);
		r.n_guns = n;
		for (int i = 0; i < n; ++i)
		{
			const int16_t g = f.s16();
			if (g < 0 || static_cast<std::size_t>(g) >= MAX_CONTROLCEN_GUNS)
				Error(src, __LINE__, "read_model_guns", "Bad gun number %d in model file <%s>", g, filename);
			// Guns of a reactor have to sit on sub-object 0, as only a point and a direction are
			// stored for them.
			if (f.s16() != 0)
				Error(src, __LINE__, "read_model_guns", "Invalid gun submodel in file <%s>", filename);
			r.gun_points[g] = f.vec();
			r.gun_dirs[g] = f.vec();
		}
		return true; });
}

void read_model_guns(const char *filename, reactor &r)
{
	const auto bytes = read_pof_file(filename, "read_model_guns");
	read_model_guns(bytes, filename, r);
}

void draw_polygon_model(const vms_vector &pos, const vms_matrix *orient, submodel_angles anim_angles, int model_num, int flags, g3s_lrgb light, const glow_values_t *glow, alternate_textures alt)
{
	if (model_num < 0 || static_cast<unsigned>(model_num) >= N_polygon_models)
		return;
	const polymodel *po = &Polygon_models[model_num];
	// Farther away, simpler models: beyond 50 radii the first, then one
	// more at each further 50 radii of the current one.
	auto simpler = [](const polymodel *p) -> const polymodel *
	{
		// simpler_model is a model number plus one, with 0 for none: 5 means slot 4. For 0 the
		// unsigned subtraction wraps, and the test below rejects it.
		const unsigned next = p->simpler_model - 1u;
		return p->simpler_model && next < N_polygon_models ? &Polygon_models[next] : nullptr;
	};
	// With flags set, the bits name sub-objects of this very model, so it must not be exchanged
	// for another.
	if (simpler(po) && !flags)
	{
		const int64_t depth = g3_calc_point_depth(pos);
		if (depth > 50 * int64_t{po->rad})
		{
			po = simpler(po);
			// The radius is that of the model reached so far. With radii of 4, a depth of 250
			// passes 200 and takes the first simpler model, but stays below 400 and stops there.
			// The limit on level ends the walk if the links form a circle.
			for (int64_t level = 1; level <= static_cast<int64_t>(MAX_POLYGON_MODELS); ++level)
			{
				const polymodel *const next = simpler(po);
				if (!next || depth <= 50 * (level + 1) * int64_t{po->rad})
					break;
				po = next;
			}
		}
	}

	std::array<grs_bitmap *, MAX_POLYOBJ_TEXTURES> texture_list{};
	std::size_t n_textures = std::min<std::size_t>(po->n_textures, MAX_POLYOBJ_TEXTURES);
	if (!alt.empty())
		n_textures = std::min(n_textures, alt.size());
	for (std::size_t i = 0; i < n_textures; ++i)
	{
		const std::size_t slot = po->first_texture + i;
		// Replacement textures bypass the object bitmap tables, so the slot matters only without
		// them. The list is cut at the first texture that cannot be had, and its length tells the
		// drawing code how many are valid.
		if (alt.empty() && slot >= MAX_OBJ_BITMAPS)
		{
			n_textures = i;
			break;
		}
		grs_bitmap *const bm = piggy_paged_in(alt.empty() ? ObjBitmaps[ObjBitmapPtrs[slot]] : alt[i]);
		if (!bm)
		{
			n_textures = i;
			break;
		}
		texture_list[i] = bm;
	}
	const std::span<grs_bitmap *const> textures(texture_list.data(), n_textures);

	const auto data = model_bytes_of(*po);
	const instance_scope object(pos, orient);
	if (!object.started || data.empty())
		return;
	if (!flags)
	{
		// Drawing starts at offset 0, and the byte code itself leads on to the other sub-objects.
		g3_draw_polygon_model(data, 0, textures, anim_angles, light, glow, robot_points);
		return;
	}
	// Bit k selects sub-object k: flags of 5 draws sub-objects 0 and 2.
	for (unsigned k = 0; k < po->n_models && k < MAX_SUBMODELS; ++k)
		if (flags & (1 << k))
		{
			vms_vector centre;
			vm_vec_avg(centre, po->submodel_mins[k], po->submodel_maxs[k]);
			// Shifts the part by minus the middle of its bounds, so that it appears centred on
			// pos. Bounds of 2 to 6 on an axis give a shift of -4.
			vm_vec_negate(centre);
			const instance_scope part(centre, nullptr);
			if (part.started)
				g3_draw_polygon_model(data, static_cast<std::size_t>(po->submodel_ptrs[k]), textures, anim_angles, light, glow, robot_points);
		}
}

void draw_model_picture(unsigned mn, const vms_angvec *orient)
{
	gr_clear_canvas(gr_find_closest_color(0, 0, 0));
	g3_start_frame();
	const vms_matrix identity{{F1_0, 0, 0}, {0, F1_0, 0}, {0, 0, F1_0}};
	g3_set_view_matrix({0, 0, 0}, identity, 0x9000);
	if (mn < N_polygon_models)
	{
		const polymodel &pm = Polygon_models[mn];
		// The distance grows with the radius, so that large and small models fill the picture
		// alike: 0x28000 is 2.5 in fixed point, and a radius of 5 gives 6 * 5 / 2.5 = 12. A radius
		// of 0 would put the model at the viewer, hence the fixed distance.
		const vms_vector pos{0, 0, pm.rad ? fixmuldiv(6 * F1_0, pm.rad, 0x28000) : 6 * F1_0};
		const vms_matrix m = orient ? vm_angles_2_matrix(*orient) : identity;
		draw_polygon_model(pos, &m, {}, static_cast<int>(mn), 0, {F1_0, F1_0, F1_0}, nullptr, {});
	}
	// Reached for an invalid model number too, which leaves a cleared picture and a properly ended
	// frame.
	g3_end_frame();
}

void free_model(polymodel *pm)
{
	// Only the byte code goes; the header stays. Drawing the model afterwards finds an empty span
	// and returns.
	pm->model_data.reset();
}

void free_polygon_models()
{
	for (unsigned i = 0; i < N_polygon_models && i < Polygon_models.size(); ++i)
		free_model(&Polygon_models[i]);
}

void init_polygon_models()
{
	// Releases no byte code. free_polygon_models goes by this count, so it has to run before the
	// reset to find the models.
	N_polygon_models = 0;
}

void polymodel_read(polymodel *pm, serial::byte_reader &f)
{
	pm->model_data.reset();
	polymodel_rw r{*pm};
	f.read(r);
}

void polygon_model_data_read(polymodel *pm, serial::byte_reader &f, const char *filename)
{
	const auto size = static_cast<std::size_t>(pm->model_data_size > 0 ? pm->model_data_size : 0);
	// Unlike the version for files, this gets its bytes as a view from the reader and leaves
	// alignment and checks to polygon_model_data_parse.
	if (!polygon_model_data_parse(pm, f.bytes(size)))
		Error(src, __LINE__, __func__, "Bad byte code in a polygon model in <%s>", filename);
}

bool polygon_model_data_parse(polymodel *pm, std::span<const uint8_t> bytes)
{
	// An empty model draws nothing and has nothing to align.
	if (bytes.empty())
	{
		MALLOC(pm->model_data, 0);
		return true;
	}
	try
	{
		// Aligned straight from the bytes read, without a copy of them first.
		align_polygon_model_bytes(pm, bytes);
		// Runs over the aligned copy that has just been stored in the model, not over the bytes
		// passed in.
		g3_init_polygon_model(model_bytes_of(*pm));
	}
	catch (const std::runtime_error &)
	{
		// The aligned copy may already be in place when g3_init_polygon_model throws. Dropping it
		// leaves a model without byte code, and the caller decides what a false result means.
		pm->model_data.reset();
		return false;
	}
	return true;
}

} // namespace vks
