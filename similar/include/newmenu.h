/*
 * The menu toolkit: menus, list boxes and message boxes.
 */
#pragma once

#include "vkconfig.h"
#include "window.h"

#include <array>
#include <cstddef>
#include <cstdint>

// Up to N texts, such as the button captions of a message box.
template <std::size_t N>
struct cstring_tie
{
	std::array<const char *, N> strings{};
	unsigned count = 0;
	template <typename... T>
	cstring_tie(T... s)
	    : strings{{s...}}, count(sizeof...(T))
	{
		static_assert(sizeof...(T) >= 1 && sizeof...(T) <= N, "between one and N texts");
	}
	const char *operator[](unsigned i) const { return strings[i]; }
};

namespace vks {

// A modal message box with the text (no title when title is null) and one to
// five buttons; runs its own event loop until a button is chosen and returns
// its index (0 for the first), or -1 when the box is left without a choice.
int nm_messagebox_str(const char *title, const cstring_tie<5> &choices, const char *text);

// What a list box tells its owner: an item was chosen, or the box closes
// (the owner frees what it handed over).
enum class listbox_event : uint8_t
{
	selected,
	close,
};
// The owner's answer to a selection: handled keeps the box open, anything
// else closes it.
using listbox_callback = window_event_result (*)(listbox_event event, int citem, void *userdata);

// A list box of nitems texts (owned by the caller until the close event)
// with default_item highlighted. The arrow keys move the highlight, Enter
// chooses, Escape leaves when allow_abort is set. It returns at once; the
// box lives on as a window until it closes. It shows the title over the
// items on a dark box, the current item in the highlight font.
window *newmenu_listbox1(const char *title, unsigned nitems, const char *const *items, int allow_abort, int default_item, listbox_callback callback, void *userdata);

// Free the pixels of the cached menu background pictures and of the part
// cut from them; the next menu that draws a background loads it again.
void newmenu_free_background();

} // namespace vks
