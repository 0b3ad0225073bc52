/*
 * The console window's command-line editor.
 *
 * The edited line is data: it is logged through "%s" and queued as console
 * commands, never used as a format.
 */
#include "cli.h"
#include "cmd.h"
#include "console.h"
#include "gr-font.h"

#include <algorithm>
#include <array>
#include <utility>

CLIState g_cli{0, 0, {}, {}, CLI_insert_type::insert};

namespace
{

// Move to history slot p: the line being edited goes back into the slot it
// came from (so edits of a recalled line are kept there), and slot p is
// copied into the line.
void cli_history_move(unsigned p)
{
	CLIState &c = g_cli;
	if (p >= c.m_lines.size())
		return;
	std::swap(c.m_line, c.m_lines[c.m_history_position]);
	c.m_line = c.m_lines[p];
	c.m_history_position = p;
	c.m_line_position = static_cast<unsigned>(c.m_line.size());
}

int text_width(const char *s)
{
	int w = 0;
	vkc::gr_get_string_size(s, &w, nullptr, nullptr);
	return w;
}

int text_width(const std::string &line, std::size_t begin, std::size_t end)
{
	return text_width(line.substr(begin, end - begin).c_str());
}

} // namespace

void cli_init()
{
	g_cli = CLIState{0, 0, {}, {}, CLI_insert_type::insert};
	g_cli.m_lines.emplace_back();
}

void cli_add_character(char ch)
{
	CLIState &c = g_cli;
	if (c.m_insert_type == CLI_insert_type::overwrite && c.m_line_position < c.m_line.size())
		c.m_line[c.m_line_position] = ch;
	else
		c.m_line.insert(c.m_line.begin() + c.m_line_position, ch);
	++c.m_line_position;
}

void cli_cursor_left()
{
	if (g_cli.m_line_position > 0)
		--g_cli.m_line_position;
}

void cli_cursor_right()
{
	if (g_cli.m_line_position < g_cli.m_line.size())
		++g_cli.m_line_position;
}

void cli_cursor_home()
{
	g_cli.m_line_position = 0;
}

void cli_cursor_end()
{
	g_cli.m_line_position = static_cast<unsigned>(g_cli.m_line.size());
}

void cli_cursor_del()
{
	if (g_cli.m_line_position < g_cli.m_line.size())
		g_cli.m_line.erase(g_cli.m_line_position, 1);
}

void cli_cursor_backspace()
{
	if (!g_cli.m_line_position)
		return;
	--g_cli.m_line_position;
	g_cli.m_line.erase(g_cli.m_line_position, 1);
}

void cli_clear()
{
	g_cli.m_line.clear();
	g_cli.m_line_position = 0;
}

void cli_toggle_overwrite_mode()
{
	g_cli.m_insert_type = g_cli.m_insert_type == CLI_insert_type::insert ? CLI_insert_type::overwrite : CLI_insert_type::insert;
}

void cli_history_prev()
{
	cli_history_move(g_cli.m_history_position + 1);
}

void cli_history_next()
{
	if (g_cli.m_history_position)
		cli_history_move(g_cli.m_history_position - 1);
}

void cli_execute()
{
	CLIState &c = g_cli;
	if (c.m_line.empty())
		return;
	if (c.m_lines.empty())
		c.m_lines.emplace_back();
	con_printf(CON_NORMAL, "con%c%s", CLI_PROMPT, c.m_line.c_str());
	cmd_enqueue(0, c.m_line.c_str());
	std::swap(c.m_line, c.m_lines[0]);
	c.m_lines.emplace_front();
	c.m_history_position = 0;
	if (c.m_lines.size() > CLI_HISTORY_MAX)
		c.m_lines.pop_back();
	cli_clear();
}

void cli_autocomplete()
{
	const char *const name = cmd_complete(g_cli.m_line.c_str());
	if (!name)
		return;
	g_cli.m_line = name;
	g_cli.m_line += ' ';
	cli_cursor_end();
}

int cli_draw(unsigned y, unsigned line_spacing)
{
	using namespace vkc;
	const CLIState &c = g_cli;
	const grs_font &font = *grd_curcanv->cv_font;
	const int x0 = static_cast<int>(FNTScaleX * (font.ft_w / 7));
	const char prompt[2] = {CLI_PROMPT, 0};
	const int prompt_w = text_width(prompt);
	const int text_x = x0 + prompt_w + 1;
	const int room = grd_curcanv->cv_bitmap.bm_w - 2 * x0 - prompt_w;
	const unsigned limit = static_cast<unsigned>(std::max(room, 1));
	const char *const cursor = c.m_insert_type == CLI_insert_type::insert ? "_" : "|";
	const std::string &line = c.m_line;
	const std::size_t len = line.size(), at = std::min<std::size_t>(c.m_line_position, len);

	// Break the line into pieces that fit and keep the last few. Breaking
	// stops once a full set is made and more than 4 pieces follow the one
	// holding the cursor, so that the cursor's piece is always among those
	// kept. The cursor stands behind the character before it.
	struct piece
	{
		std::size_t begin, end;
	};
	std::array<piece, CLI_DRAW_PIECES_MAX> kept;
	unsigned made = 0, cursor_piece = 0;
	bool cursor_found = false;
	std::size_t pos = 0;
	do
	{
		std::size_t end = static_cast<std::size_t>(gr_get_string_wrap(line.c_str() + pos, limit).end - line.c_str());
		// A character wider than the whole line still gets a piece.
		if (end == pos && pos < len)
			++end;
		kept[made % kept.size()] = {pos, end};
		if (!cursor_found && at <= end)
		{
			cursor_found = true;
			cursor_piece = made;
		}
		++made;
		pos = end;
		if (cursor_found && made >= kept.size() && made - 1 - cursor_piece > 4)
			break;
	} while (pos < len);
	// At the end of the line a cursor that does not fit goes below.
	if (at == len && cursor_piece == made - 1)
	{
		const piece &last = kept[(made - 1) % kept.size()];
		if (text_width(line, last.begin, last.end) + text_width(cursor) > room)
		{
			kept[made % kept.size()] = {len, len};
			cursor_piece = made++;
		}
	}
	const unsigned shown = std::min<unsigned>(made, kept.size());
	const int font_h = static_cast<int>(FNTScaleY * font.ft_h);
	int py = static_cast<int>(y) - static_cast<int>(line_spacing);
	int top = py;
	for (unsigned k = 0; k < shown; ++k, py -= font_h)
	{
		const unsigned index = made - 1 - k;
		const piece &p = kept[index % kept.size()];
		gr_string(text_x, py, line.substr(p.begin, p.end - p.begin).c_str());
		if (index == cursor_piece)
		{
			const int cx = text_x + text_width(line, p.begin, std::max(p.begin, at));
			gr_string(cx, c.m_insert_type == CLI_insert_type::insert ? py + CLI_CURSOR_DROP : py, cursor);
		}
		top = py;
	}
	gr_string(x0, top, prompt);
	return top;
}
