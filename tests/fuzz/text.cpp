// The text table, plain and scrambled (the first input byte chooses): a
// table read gives every text, each a zero-terminated string.
#include "fuzz.h"

#include "gen-text.h"
#include "text.h"

#include <cstring>

using namespace vks;

std::vector<vkgen::bytes> vkfuzz::seeds()
{
	const auto texts = vkgen::sample_texts(static_cast<vkgen::game>(VK_GAME));
	return {vkfuzz::with_selector(0, vkgen::text_table(texts, false)), vkfuzz::with_selector(1, vkgen::text_table(texts, true)),
	        vkfuzz::with_selector(0, vkgen::text_file({"a\\tb", "c\\\\n"}, false, true))};
}

void vkfuzz::run(std::span<const uint8_t> in)
{
	const auto [sel, rest] = vkfuzz::select(in);
	load_text_bytes(rest, sel & 1, (sel & 1) ? "fuzz.txb" : "fuzz.txt");
	std::size_t total = 0;
	for (const char *t : Text_string)
	{
		vkfuzz::check(t != nullptr, "every text is there");
		total += std::strlen(t);
	}
	vkfuzz::check(total < ~std::size_t{0}, "texts are zero-terminated");
}
