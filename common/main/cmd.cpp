/*
 * Console commands and variables.
 *
 * Text typed into the console or read from a script is data: it is always
 * passed to the log through "%s" and never used as a format.
 */
#include "cmd.h"
#include "console.h"
#include "game-seams.h"
#include "physfsx.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <map>
#include <string_view>
#include <strings.h>

namespace
{

// Queues command lines, runs them one at a time, and keeps the tables of commands, aliases and
// variables they refer to. Text enters through cmd_enqueue or a script, is held in cmd_queue, and
// cmd_queue_process hands each line to cmd_parse, which looks for a command, then an alias, then a
// variable. Handlers may themselves add lines to the front of the queue or set cmd_queue_wait,
// which pauses processing. Variables keep their text as the master copy, from which the numeric
// forms are recomputed on every change made here. cmd_init and cvar_init must run before the
// built-in commands can be found.
struct cmd_alias_t
{
	std::array<char, CMD_ALIAS_NAME_LENGTH> name{};
	std::string value;
};

struct cmd_queue_t
{
	std::string command_line;
};

// The keys are views of the caller's name, not copies, so a name passed to cmd_addcommand must
// stay in memory unchanged as long as the entry does. The same holds for cvar_list.
std::map<std::string_view, cmd_t> cmd_list;
std::map<std::string, cmd_alias_t> cmd_alias_list;
std::map<std::string_view, cvar_t *> cvar_list;
std::list<cmd_queue_t> cmd_queue;
// Calls of cmd_queue_process still to be spent waiting; while it is nonzero no queued line runs.
int cmd_queue_wait;

bool is_blank(char c)
{
	return c == ' ' || c == '\t';
}

// Join argv[first..argc) with single blanks into at most limit - 1
// characters; false when the words did not fit.
bool join_words(std::string &out, unsigned long argc, const char *const *argv, unsigned long first, std::size_t limit)
{
	out.clear();
	for (unsigned long i = first; i < argc; ++i)
	{
		if (i > first)
			out += ' ';
		out += argv[i];
	}
	if (out.size() <= limit - 1)
		return true;
	out.resize(limit - 1);
	return false;
}

// Put the lines at the front or the end of the queue, in their order, as
// far as the queue has room.
void cmd_queue_splice(int insert, std::list<cmd_queue_t> &lines)
{
	// All or nothing: when the whole batch does not fit, none of it is queued, so a script or
	// alias never runs in part for lack of room.
	if (cmd_queue.size() + lines.size() > CMD_QUEUE_MAX)
	{
		con_printf(CON_URGENT, "cmd_enqueue: command queue full, %zu commands dropped", lines.size());
		return;
	}
	cmd_queue.splice(insert ? cmd_queue.begin() : cmd_queue.end(), lines);
}

void cmd_help_request(const char *command)
{
	// Goes to the front, so the help text appears before the commands already waiting.
	cmd_enqueuef(1, "help %s", command);
}

void cmd_alias(unsigned long argc, const char *const *argv)
{
	if (argc < 2)
	{
		con_printf(CON_NORMAL, "aliases:");
		for (const auto &[name, alias] : cmd_alias_list)
			con_printf(CON_NORMAL, "%s: %s", alias.name.data(), alias.value.c_str());
		return;
	}
	// The stored name keeps at most 31 characters; lookups use the same cut.
	const std::string name(argv[1], strnlen(argv[1], CMD_ALIAS_NAME_LENGTH - 1));
	if (argc == 2)
	{
		const auto i = cmd_alias_list.find(name);
		if (i == cmd_alias_list.end())
			con_printf(CON_NORMAL, "alias: %s not found", argv[1]);
		else
			con_printf(CON_NORMAL, "%s: %s", i->second.name.data(), i->second.value.c_str());
		return;
	}
	std::string value;
	join_words(value, argc, argv, 2, CMD_MAX_LENGTH);
	// Creates the alias or replaces an existing one. The parser has already removed quotes, so a
	// definition of several commands is typed as alias hi "echo a; echo b" and is split when the
	// alias runs.
	cmd_alias_t &alias = cmd_alias_list[name];
	std::memcpy(alias.name.data(), name.c_str(), name.size() + 1);
	alias.value = std::move(value);
}

void cmd_unalias(unsigned long argc, const char *const *argv)
{
	if (argc != 2)
	{
		cmd_help_request(argv[0]);
		return;
	}
	const std::string name(argv[1], strnlen(argv[1], CMD_ALIAS_NAME_LENGTH - 1));
	if (!cmd_alias_list.erase(name))
		con_printf(CON_NORMAL, "unalias: %s not found", argv[1]);
}

void cmd_echo(unsigned long argc, const char *const *argv)
{
	std::string text;
	join_words(text, argc, argv, 1, CMD_MAX_LENGTH);
	con_printf(CON_NORMAL, "%s", text.c_str());
}

void cmd_exec(unsigned long argc, const char *const *argv)
{
	if (argc != 2)
	{
		cmd_help_request(argv[0]);
		return;
	}
	RAIIPHYSFS_File f = PHYSFSX_openReadBuffered(argv[1]);
	if (!f)
	{
		con_printf(CON_CRITICAL, "exec: %s not found", argv[1]);
		return;
	}
	std::list<cmd_queue_t> lines;
	PHYSFSX_gets_line_t<CMD_MAX_LENGTH> line;
	// A file longer than the queue can hold is read only as far as it fits.
	while (lines.size() <= CMD_QUEUE_MAX && PHYSFSX_fgets(line, f))
	{
		con_printf(CON_DEBUG, "cmd_exec: adding %s", line.line());
		// Each line becomes one queue entry as it stands, without the splitting at semicolons that
		// cmd_enqueue does. Blank lines are dropped later by cmd_parse.
		lines.push_back(cmd_queue_t{line.line()});
	}
	con_printf(CON_DEBUG, "cmd_exec: added to front of list");
	// The front of the queue, so the script runs before whatever followed the exec command.
	cmd_queue_splice(1, lines);
}

void cmd_help(unsigned long argc, const char *const *argv)
{
	if (argc > 2)
	{
		cmd_help_request("help");
		return;
	}
	if (argc == 2)
	{
		const auto i = cmd_list.find(argv[1]);
		if (i == cmd_list.end())
			con_printf(CON_URGENT, "Command %s not found", argv[1]);
		else if (!i->second.help_text)
			con_printf(CON_NORMAL, "%s: no help found", argv[1]);
		else
			con_printf(CON_NORMAL, "%s", i->second.help_text);
		return;
	}
	con_printf(CON_NORMAL, "Available commands:");
	for (const auto &[name, cmd] : cmd_list)
		con_printf(CON_NORMAL, "    %s", cmd.name);
}

// The processing loop stops as soon as this returns with a nonzero count. After "wait 3" the
// current call of cmd_queue_process and the next two report waiting, and the one after them
// resumes. Text that is not a number counts as 0.
void cmd_wait(unsigned long argc, const char *const *argv)
{
	if (argc > 2)
	{
		cmd_help_request(argv[0]);
		return;
	}
	if (argc == 1)
	{
		cmd_queue_wait = 1;
		return;
	}
	// A negative count would never run out: it waits no steps at all.
	const long n = std::strtol(argv[1], nullptr, 10);
	cmd_queue_wait = n < 0 ? 0 : n > INT_MAX ? INT_MAX
	                                         : static_cast<int>(n);
}

constexpr std::size_t CVAR_MAX_LENGTH = 1024;

void cvar_cmd_set(unsigned long argc, const char *const *argv)
{
	if (argc < 2)
	{
		for (const auto &[name, cvar] : cvar_list)
			con_printf(CON_NORMAL, "%s: %s", cvar->name, cvar->string.c_str());
		return;
	}
	if (argc == 2)
	{
		if (const cvar_t *const cvar = cvar_find(argv[1]))
			con_printf(CON_NORMAL, "%s: %s", cvar->name, cvar->string.c_str());
		else
			con_printf(CON_NORMAL, "set: variable %s not found", argv[1]);
		return;
	}
	std::string value;
	// Unlike alias and echo, a value that is too long is refused, leaving the variable as it was.
	if (!join_words(value, argc, argv, 2, CVAR_MAX_LENGTH))
	{
		con_printf(CON_CRITICAL, "set: value too long (max %d characters)", static_cast<int>(CVAR_MAX_LENGTH));
		return;
	}
	cvar_set(argv[1], value.c_str());
}

// Must follow every change of the string. "1.5" gives value 98304 (1.5 * 65536) and intval 1,
// since strtol stops at the point; text that does not start with a number gives 0 in both.
void cvar_compute(cvar_t &cvar)
{
	cvar.value = static_cast<fix>(static_cast<float>(std::strtod(cvar.string.c_str(), nullptr)) * 65536.0f);
	cvar.intval = static_cast<int>(std::strtol(cvar.string.c_str(), nullptr, 10));
}

// Returns the first key in map order that starts with input, ignoring case. The pointer refers to
// the key's own characters, so one from the alias table is valid only until that alias is removed.
template <typename M>
const char *complete_in(const M &map, const char *input, std::size_t len)
{
	for (const auto &[name, entry] : map)
		if (name.size() >= len && !strncasecmp(std::string(name).c_str(), input, len))
			return std::string_view(name).data();
	return nullptr;
}

} // namespace

void cmd_init()
{
	// con_init may run again (a restarted log): the commands stay registered.
	if (cmd_list.count("alias"))
		return;
	cmd_addcommand("alias", cmd_alias, "alias <name> <commands>\n    define <name> as an alias for <commands>\nalias <name>\n    show the current definition of <name>\nalias\n    show all defined aliases");
	cmd_addcommand("unalias", cmd_unalias, "unalias <name>\n    undefine the alias <name>");
	cmd_addcommand("echo", cmd_echo, "echo [text]\n    write <text> to the console");
	cmd_addcommand("exec", cmd_exec, "exec <file>\n    execute <file>");
	cmd_addcommand("help", cmd_help, "help [command]\n    get help for <command>, or list all commands if not specified.");
	cmd_addcommand("wait", cmd_wait, "usage: wait [n]\n    stop processing commands, resume in <n> cycles (default 1)");
}

void cmd_addcommand(const char *name, cmd_handler_t function, const char *help_text)
{
	// emplace leaves an existing entry alone, so the first registration of a name wins.
	if (!cmd_list.emplace(name, cmd_t{name, function, help_text}).second)
	{
		con_printf(CON_NORMAL, "command %s already exists, not adding", name);
		return;
	}
	con_printf(CON_DEBUG, "cmd_addcommand: added %s", name);
}

// Splits at newlines, and at semicolons outside quotes: echo "a;b"; wait gives the two commands
// echo "a;b" and wait. Quotes stay in the text because cmd_parse needs them to find the words.
void cmd_enqueue(int insert, const char *input)
{
	std::list<cmd_queue_t> lines;
	const char *p = input;
	for (;;)
	{
		while (*p == ' ' || *p == '\t' || *p == ';')
			++p;
		if (!*p)
			break;
		std::string command;
		bool quoted = false;
		for (; *p; ++p)
		{
			// A newline ends the command even inside quotes, so an unclosed quote cannot swallow
			// the following lines.
			if (*p == '\n')
			{
				++p;
				break;
			}
			if (*p == ';' && !quoted)
			{
				++p;
				break;
			}
			if (*p == '"')
				quoted = !quoted;
			// A longer command is cut to what the buffer holds.
			if (command.size() < CMD_MAX_LENGTH - 1)
				command += *p;
		}
		con_printf(CON_DEBUG, "cmd_enqueue: adding %s", command.c_str());
		lines.push_back(cmd_queue_t{std::move(command)});
	}
	con_printf(CON_DEBUG, insert ? "cmd_enqueue: added to front of list" : "cmd_enqueue: added to back of list");
	cmd_queue_splice(insert, lines);
}

// The formatted text is cut to CMD_MAX_LENGTH - 1 characters and then split like typed input, so a
// semicolon or newline in an argument starts a new command.
void cmd_enqueuef(int insert, const char *fmt, ...)
{
	std::array<char, CMD_MAX_LENGTH> buf;
	va_list ap;
	va_start(ap, fmt);
	std::vsnprintf(buf.data(), buf.size(), fmt, ap);
	va_end(ap);
	cmd_enqueue(insert, buf.data());
}

// Cuts the line into words in place in a local buffer. The argv given to a handler points into
// that buffer, so a handler must copy what it wants to keep.
void cmd_parse(const char *input)
{
	while (is_blank(*input))
		++input;
	std::array<char, CMD_MAX_LENGTH> buf;
	std::size_t len = strnlen(input, buf.size() - 1);
	std::memcpy(buf.data(), input, len);
	while (len && is_blank(buf[len - 1]))
		--len;
	buf[len] = 0;
	if (!len)
		return;
	std::array<const char *, CMD_MAX_TOKENS> words;
	unsigned long argc = 1;
	words[0] = buf.data();
	// With the word table full the last word keeps the rest of the line.
	for (char *p = buf.data() + 1; *p && argc < CMD_MAX_TOKENS;)
	{
		// Treating = as a separator makes name=5 the words name and 5, which end up in the set
		// fallback below.
		if (is_blank(*p) || *p == '=')
		{
			*p++ = 0;
			while (is_blank(*p))
				++p;
			if (*p)
				words[argc++] = p;
			continue;
		}
		if (*p == '"')
		{
			// Moves the start of the current word past the quote, so the word is the text between
			// the quotes, blanks included. Without a closing quote it runs to the end of the line.
			words[argc - 1] = ++p;
			p = std::strchr(p, '"');
			if (!p)
				break;
			*p++ = 0;
			continue;
		}
		++p;
	}
	// Commands come first, so an alias with the name of a command is never reached from here.
	const auto cmd = cmd_list.find(words[0]);
	if (cmd != cmd_list.end())
	{
		con_printf(CON_DEBUG, "cmd_execute: executing %s", words[0]);
		cmd->second.function(argc, words.data());
		return;
	}
	const auto alias = cmd_alias_list.find(words[0]);
	if (alias != cmd_alias_list.end() && !alias->second.value.empty())
	{
		con_printf(CON_DEBUG, "cmd_execute: pushing alias \"%s\": %s", alias->second.name.data(), alias->second.value.c_str());
		// Queued at the front, so the expansion runs before the rest of the queue. Words typed
		// after the alias name are not passed on.
		cmd_enqueue(1, alias->second.value.c_str());
		return;
	}
	// Anything else is taken as a variable: "name" shows it and "name value" sets it, as if "set"
	// had been typed in front. An unknown word is therefore reported as a missing variable.
	if (argc <= 30)
	{
		std::array<const char *, CMD_MAX_TOKENS + 1> set;
		set[0] = "set";
		std::copy(words.begin(), words.begin() + argc, set.begin() + 1);
		cvar_cmd_set(argc + 1, set.data());
	}
}

// Runs lines until the queue is empty or a wait begins. Returns 1 if this call used up a waiting
// step, else 0, also when the queue was dropped.
int cmd_queue_process()
{
	for (unsigned steps = 0; !cmd_queue_wait && !cmd_queue.empty(); ++steps)
	{
		if (steps == CMD_QUEUE_STEP_MAX)
		{
			// An alias or script that keeps expanding itself: give up on it
			// rather than loop here for ever.
			con_printf(CON_URGENT, "cmd_queue_process: more than %u commands in one step, %zu queued commands dropped", CMD_QUEUE_STEP_MAX, cmd_queue.size());
			cmd_queue.clear();
			return 0;
		}
		// Taken off the queue before it runs, because the command may put new lines at the front.
		const std::string line = std::move(cmd_queue.front().command_line);
		cmd_queue.pop_front();
		con_printf(CON_DEBUG, "cmd_queue_process: processing %s", line.c_str());
		cmd_parse(line.c_str());
	}
	if (cmd_queue_wait > 0)
	{
		--cmd_queue_wait;
		con_printf(CON_DEBUG, "cmd_queue_process: waiting");
		return 1;
	}
	return 0;
}

// Repeats until no wait is pending, so wait commands use up their steps at once instead of
// pausing.
void cmd_queue_flush()
{
	while (cmd_queue_process())
	{
	}
}

const char *cmd_complete(const char *input)
{
	const std::size_t len = std::strlen(input);
	// An empty prefix would match the first entry of any table.
	if (!len)
		return nullptr;
	if (const char *const c = complete_in(cmd_list, input, len))
		return c;
	if (const char *const a = complete_in(cmd_alias_list, input, len))
		return a;
	return cvar_complete(input);
}

// Assignment from code goes straight to cvar_set_cvar and so skips the cheat check of cvar_set.
cvar_t &cvar_t::operator=(const char *s)
{
	cvar_set_cvar(this, s);
	return *this;
}

cvar_t &cvar_t::operator=(int i)
{
	cvar_set_cvarf(this, "%d", i);
	return *this;
}

void cvar_init()
{
	if (cmd_list.count("set"))
		return;
	cmd_addcommand("set", cvar_cmd_set, "set <name> <value>\n    set variable <name> equal to <value>\nset <name>\n    show value of <name>\nset\n    show value of all variables");
}

void cvar_registervariable(cvar_t &cvar)
{
	// Brings the numeric fields into line with the initial string. The table then keeps the
	// variable's address, so the variable must outlive its entry.
	cvar_compute(cvar);
	if (!cvar_list.emplace(cvar.name, &cvar).second)
		con_printf(CON_URGENT, "cvar %s already exists!", cvar.name);
}

cvar_t *cvar_find(const char *name)
{
	const auto i = cvar_list.find(name);
	return i == cvar_list.end() ? nullptr : i->second;
}

void cvar_set(const char *name, const char *value)
{
	cvar_t *const cvar = cvar_find(name);
	if (!cvar)
	{
		con_printf(CON_NORMAL, "cvar %s not found", name);
		return;
	}
	// The check sits here, on the path by name that the set command takes; cvar_set_cvar does not
	// repeat it.
	if ((cvar->flags & CVAR_CHEAT) && !cheats_enabled())
	{
		con_printf(CON_NORMAL, "cvar %s is cheat protected.", name);
		return;
	}
	cvar_set_cvar(cvar, value);
}

void cvar_set_cvar(cvar_t *cvar, const char *value)
{
	if (!cvar)
		return;
	cvar->string = value;
	cvar_compute(*cvar);
	con_printf(CON_VERBOSE, "%s: %s", cvar->name, cvar->string.c_str());
}

void cvar_set_cvarf(cvar_t *cvar, const char *fmt, ...)
{
	std::array<char, CVAR_MAX_LENGTH> buf;
	va_list ap;
	va_start(ap, fmt);
	const int n = std::vsnprintf(buf.data(), buf.size(), fmt, ap);
	va_end(ap);
	// vsnprintf returns the full length the text needed, so 1024 or more means it was cut; the
	// variable then keeps its old value.
	if (n < 0 || static_cast<std::size_t>(n) >= buf.size())
	{
		con_printf(CON_CRITICAL, "error setting cvar %s", cvar ? cvar->name : "");
		return;
	}
	cvar_set_cvar(cvar, buf.data());
}

// Writes name=value lines, a form that cmd_parse turns back into a set command when the file is
// executed.
void cvar_write(PHYSFS_File *file)
{
	for (const auto &[name, cvar] : cvar_list)
		if (cvar->flags & CVAR_ARCHIVE)
			PHYSFSX_printf(file, "%s=%s\n", cvar->name, cvar->string.c_str());
}

const char *cvar_complete(const char *input)
{
	const std::size_t len = std::strlen(input);
	if (!len)
		return nullptr;
	return complete_in(cvar_list, input, len);
}
