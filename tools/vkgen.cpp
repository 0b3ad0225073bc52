/*
 * vkgen: writes the generated sample data.
 *
 *   vkgen sample DIR [1|2]   write the sample data for game 2 (default) or game 1 into DIR
 *   vkgen sample DIR 1 text  game 1 with its tables in the text bitmap table
 *   vkgen hog OUT FILE...    pack files into a HOG archive
 */
#include "vkgen.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>

static int usage()
{
	std::fputs("usage: vkgen sample DIR [1|2]\n       vkgen sample DIR 1 text\n       vkgen hog OUT FILE...\n", stderr);
	return 2;
}

int main(int argc, char *argv[])
{
	if (argc < 3)
		return usage();
	try
	{
		if (!std::strcmp(argv[1], "sample"))
		{
			vkgen::game g = vkgen::game::vk2;
			vkgen::vn1_form form = vkgen::vn1_form::table_block;
			if (argc > 3)
			{
				if (!std::strcmp(argv[3], "1"))
					g = vkgen::game::vk1;
				else if (std::strcmp(argv[3], "2"))
					return usage();
			}
			if (argc > 4)
			{
				if (g != vkgen::game::vk1 || std::strcmp(argv[4], "text"))
					return usage();
				form = vkgen::vn1_form::text_table;
			}
			vkgen::sample_write(argv[2], g, form);
			return 0;
		}
		if (!std::strcmp(argv[1], "hog"))
		{
			std::vector<vkgen::hog_entry> entries;
			for (int i = 3; i < argc; ++i)
			{
				std::ifstream f(argv[i], std::ios::binary);
				if (!f)
				{
					std::fprintf(stderr, "vkgen: cannot open %s\n", argv[i]);
					return 1;
				}
				vkgen::bytes data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
				entries.push_back({std::filesystem::path(argv[i]).filename().string(), std::move(data)});
			}
			vkgen::write_file(argv[2], vkgen::hog_build(entries));
			return 0;
		}
	}
	catch (const std::exception &e)
	{
		std::fprintf(stderr, "vkgen: %s\n", e.what());
		return 1;
	}
	return usage();
}
