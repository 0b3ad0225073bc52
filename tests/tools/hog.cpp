// The generator's HOG archives as PhysicsFS sees them.
#include "vkgen.h"
#include "process.h"

#include <gtest/gtest.h>
#include <physfs.h>

namespace {

// As a destructor, the deinit also runs when a failed ASSERT leaves the test early.
struct physfs_session
{
	physfs_session() { PHYSFS_init("vktest"); }
	~physfs_session() { PHYSFS_deinit(); }
};

TEST(GeneratorHog, PhysicsFsMountsAndReadsBack)
{
	vktest::temp_dir dir;
	const vkgen::bytes a{'h', 'e', 'l', 'l', 'o'};
	// More than 65535 bytes, so the entry's length needs more than 16 bits.
	vkgen::bytes big(70000);
	for (size_t i = 0; i < big.size(); ++i)
		big[i] = static_cast<uint8_t>(i * 7);
	vkgen::write_file(dir / "test.hog", vkgen::hog_build({{"a.txt", a}, {"twelve.chars", big}, {"empty", {}}}));

	// Declared after `dir`, so PhysicsFS shuts down before the directory object is destroyed.
	physfs_session fs;
	ASSERT_NE(PHYSFS_mount((dir / "test.hog").c_str(), nullptr, 0), 0) << PHYSFS_getLastError();
	struct expect { const char *name; const vkgen::bytes *data; } files[] = {{"a.txt", &a}, {"twelve.chars", &big}};
	for (auto &e : files)
	{
		PHYSFS_File *f = PHYSFS_openRead(e.name);
		ASSERT_NE(f, nullptr) << e.name;
		// One byte of room beyond the expected size lets an entry that reads too long show up as a
		// mismatch.
		vkgen::bytes got(e.data->size() + 1);
		const auto n = PHYSFS_readBytes(f, got.data(), got.size());
		PHYSFS_close(f);
		got.resize(n < 0 ? 0 : static_cast<size_t>(n));
		EXPECT_EQ(got, *e.data) << e.name;
	}
	PHYSFS_File *f = PHYSFS_openRead("empty");
	ASSERT_NE(f, nullptr);
	EXPECT_EQ(PHYSFS_fileLength(f), 0);
	PHYSFS_close(f);
}

TEST(GeneratorHog, LayoutAndNameLimit)
{
	const auto hog = vkgen::hog_build({{"ab", {1, 2}}});
	// After the three-byte signature come 13 bytes of zero-padded name, the length 2 as four
	// little-endian bytes, then the data.
	const vkgen::bytes want{'D', 'H', 'F', 'a', 'b', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1, 2};
	EXPECT_EQ(hog, want);
	// Thirteen characters would fill the name field and leave no terminating zero; the twelve of
	// "twelve.chars" above still fit.
	EXPECT_THROW(vkgen::hog_build({{"thirteenchars", {}}}), std::length_error);
}

TEST(GeneratorSample, WritesMainArchiveOfEachGame)
{
	for (auto g : {vkgen::game::vk1, vkgen::game::vk2})
	{
		vktest::temp_dir dir;
		vkgen::sample_write(dir.path(), g);
		const std::string hog = dir / vkgen::main_hog_name(g);
		ASSERT_TRUE(vktest::file_exists(hog)) << hog;
		EXPECT_EQ(vktest::read_file(hog).substr(0, 3), "DHF");
	}
}

} // namespace
