/*
 * Packs entries in the given order after a signature, each as a 13-byte name, a little-endian size
 * and its data.
 */
#include "vkgen.h"

namespace vkgen {

bytes hog_build(const std::vector<hog_entry> &entries)
{
	writer w;
	w.text("DHF");
	for (auto &e : entries)
	{
		if (e.name.size() > 12)
			throw std::length_error("vkgen: HOG member name longer than 12 characters: " + e.name);
		w.fixed_string(e.name, 13);
		w.le32(static_cast<uint32_t>(e.data.size()));
		w.raw(e.data);
	}
	return std::move(w.data);
}

} // namespace vkgen
