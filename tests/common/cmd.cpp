// Console commands: the queue, aliases, wait, exec and console variables,
// driven as the console and the event loop drive them.
#include "cmd.h"
#include "cargs.h"
#include "console.h"
#include "physfs-fixture.h"
#include "physfsx.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{

using logged = std::vector<std::pair<int, std::string>>;

class Cmd : public vktest::physfs_test
{
      protected:
	void SetUp() override
	{
		vktest::physfs_test::SetUp();
		CGameArg.DbgVerbose = 0;
		clear_log();
		// Registering again (as a second con_init does) changes nothing.
		cmd_init();
		cvar_init();
		EXPECT_EQ(take_log(), logged{});
	}
	void TearDown() override
	{
		cmd_queue_flush();
		vktest::physfs_test::TearDown();
	}
	static void clear_log()
	{
		for (console_buffer &b : con_buffer)
			b.line[0] = 0;
	}
	// The messages logged since the last clear, oldest first.
	static logged take_log()
	{
		logged out;
		for (const console_buffer &b : con_buffer)
			if (b.line[0])
				out.emplace_back(b.priority, b.line.data());
		clear_log();
		return out;
	}
	static std::vector<std::string> texts()
	{
		std::vector<std::string> out;
		for (auto &[priority, text] : take_log())
			out.push_back(text);
		return out;
	}
	// Queue a line as the console does and run one event-loop step.
	static int type(const char *line)
	{
		cmd_enqueue(0, line);
		return cmd_queue_process();
	}
};

using strings = std::vector<std::string>;

TEST_F(Cmd, LineSplitsIntoCommandsRunInOneStep)
{
	EXPECT_EQ(type("echo a;echo b"), 0);
	EXPECT_EQ(texts(), (strings{"a", "b"}));
	// Blanks and empty commands between separators, and a line feed.
	EXPECT_EQ(type("  ;; echo  c  d ;\n echo e\n"), 0);
	EXPECT_EQ(texts(), (strings{"c d", "e"}));
	// A quoted semicolon stays in the command; the quotes delimit one word.
	EXPECT_EQ(type("echo \"x; y\" z"), 0);
	EXPECT_EQ(texts(), (strings{"x; y z"}));
}

TEST_F(Cmd, TypedTextIsNeverAFormat)
{
	type("echo %s%n%d");
	type("%n%s");
	EXPECT_EQ(texts(), (strings{"%s%n%d", "set: variable %n%s not found"}));
}

TEST_F(Cmd, Help)
{
	type("help");
	EXPECT_EQ(texts(), (strings{"Available commands:", "    alias", "    echo", "    exec", "    help", "    set", "    unalias", "    wait"}));
	type("help wait");
	EXPECT_EQ(texts(), (strings{"usage: wait [n]\n    stop processing commands, resume in <n> cycles (default 1)"}));
	type("help nothing");
	EXPECT_EQ(take_log(), (logged{{CON_URGENT, "Command nothing not found"}}));
	// Wrong argument counts ask for the command's own help.
	type("help a b");
	type("unalias");
	const strings t = texts();
	ASSERT_EQ(t.size(), 2u);
	EXPECT_EQ(t[0].rfind("help [command]", 0), 0u) << t[0];
	EXPECT_EQ(t[1], "unalias <name>\n    undefine the alias <name>");
}

TEST_F(Cmd, AliasDefineShowRunRemove)
{
	type("alias greet echo hello   world");
	type("alias greet");
	type("greet");
	EXPECT_EQ(texts(), (strings{"greet: echo hello world", "hello world"}));
	type("alias second echo 2");
	type("alias");
	EXPECT_EQ(texts(), (strings{"aliases:", "greet: echo hello world", "second: echo 2"}));
	type("unalias greet");
	type("unalias greet");
	type("alias greet");
	type("unalias second");
	EXPECT_EQ(texts(), (strings{"unalias: greet not found", "alias: greet not found"}));
	// A name of 32 or more characters is kept to its first 31.
	const std::string name(40, 'n');
	type(("alias " + name + " echo long").c_str());
	type(name.substr(0, 31).c_str());
	type(("unalias " + name).c_str());
	EXPECT_EQ(texts(), (strings{"long"}));
}

TEST_F(Cmd, AliasWithWaitRunsItsRestLater)
{
	type("alias later \"wait 2;echo done\"");
	EXPECT_EQ(type("later"), 1);
	EXPECT_EQ(cmd_queue_process(), 1);
	EXPECT_EQ(texts(), strings{});
	EXPECT_EQ(cmd_queue_process(), 0);
	EXPECT_EQ(texts(), (strings{"done"}));
	// A bare wait is one step; commands typed meanwhile queue behind it.
	EXPECT_EQ(type("wait;echo first"), 1);
	cmd_enqueue(0, "echo second");
	EXPECT_EQ(cmd_queue_process(), 0);
	EXPECT_EQ(texts(), (strings{"first", "second"}));
	type("unalias later");
}

TEST_F(Cmd, ExecRunsFileLinesBeforeQueuedCommands)
{
	put("script.cfg", "echo one;still one\n\necho two\n");
	EXPECT_EQ(type("exec script.cfg;echo three"), 0);
	EXPECT_EQ(texts(), (strings{"one;still one", "two", "three"}));
	type("exec missing.cfg");
	EXPECT_EQ(take_log(), (logged{{CON_CRITICAL, "exec: missing.cfg not found"}}));
}

// Input that expands itself without end, and waits that would never end:
// each returns to the event loop, and the queue ends empty.
struct runaway_case
{
	const char *setup;
	const char *line;
	const char *script;
};

class CmdRunaway : public Cmd, public testing::WithParamInterface<runaway_case>
{
};

TEST_P(CmdRunaway, StopsWithinOneStep)
{
	const runaway_case &c = GetParam();
	if (c.script)
		put("self.cfg", c.script);
	if (c.setup)
		type(c.setup);
	clear_log();
	EXPECT_EQ(type(c.line), 0) << c.line;
	EXPECT_EQ(cmd_queue_process(), 0) << c.line;
	type("unalias loop");
}

const runaway_case runaway_cases[] = {
    {"alias loop loop", "loop", nullptr},
    {"alias loop \"loop;loop\"", "loop", nullptr},
    {nullptr, "exec self.cfg", "exec self.cfg\n"},
    {nullptr, "exec self.cfg", "echo x\nexec self.cfg\nexec self.cfg\n"},
};

INSTANTIATE_TEST_SUITE_P(Cmd, CmdRunaway, testing::ValuesIn(runaway_cases));

TEST_F(Cmd, NegativeWaitDoesNotWait)
{
	EXPECT_EQ(type("wait -5;echo after"), 0);
	EXPECT_EQ(texts(), (strings{"after"}));
}

TEST_F(Cmd, OversizedInputIsCut)
{
	// One command longer than the buffer, and more words than the table.
	const std::string longword(5000, 'w');
	type(("echo " + longword).c_str());
	std::string many = "echo";
	for (int i = 0; i < 100; ++i)
		many.append(" ").append(std::to_string(i));
	type(many.c_str());
	const strings t = texts();
	ASSERT_EQ(t.size(), 2u);
	EXPECT_EQ(t[0], std::string(CMD_MAX_LENGTH - 1 - 5, 'w'));
	// The last of the 64 words keeps the rest of the line.
	EXPECT_EQ(t[1].substr(0, 8), "0 1 2 3 ");
	EXPECT_NE(t[1].find(" 62 63 "), std::string::npos) << t[1];
	EXPECT_NE(t[1].find(" 99"), std::string::npos) << t[1];
}

TEST_F(Cmd, Variables)
{
	static cvar_t speed{"test_speed", "1.5", CVAR_ARCHIVE, 0, 0};
	static cvar_t god{"test_god", "0", CVAR_CHEAT, 0, 0};
	static cvar_t quiet{"test_quiet", "x", 0, 0, 0};
	static bool registered;
	if (!registered)
	{
		cvar_registervariable(speed);
		cvar_registervariable(god);
		cvar_registervariable(quiet);
		registered = true;
	}
	else
	{
		// The defaults again, whatever an earlier run set: the variables
		// stay registered for the whole program.
		cvar_set_cvar(&speed, "1.5");
		cvar_set_cvar(&god, "0");
		cvar_set_cvar(&quiet, "x");
		clear_log();
	}
	EXPECT_EQ(speed.value, 0x18000);
	EXPECT_EQ(speed.intval, 1);
	cvar_registervariable(speed);
	EXPECT_EQ(take_log(), (logged{{CON_URGENT, "cvar test_speed already exists!"}}));

	// A bare variable name with a value sets it; "=" separates like a blank.
	type("test_speed 2.25");
	EXPECT_EQ(speed.string, "2.25");
	EXPECT_EQ(speed.value, 0x24000);
	type("test_speed=-3 apples");
	EXPECT_EQ(speed.string, "-3 apples");
	EXPECT_EQ(speed.intval, -3);
	type("set test_speed");
	type("test_god 1");
	type("set test_nothing");
	type("set test_nothing 4");
	EXPECT_EQ(texts(), (strings{"test_speed: -3 apples", "cvar test_god is cheat protected.", "set: variable test_nothing not found", "cvar test_nothing not found"}));
	EXPECT_EQ(god.intval, 0);
	type(("set test_quiet " + std::string(1100, 'v')).c_str());
	EXPECT_EQ(take_log(), (logged{{CON_CRITICAL, "set: value too long (max 1024 characters)"}}));
	EXPECT_EQ(quiet.string, "x");

	quiet = 42;
	EXPECT_EQ(quiet.string, "42");
	quiet = "7.5";
	EXPECT_EQ(quiet.value, 0x78000);
	EXPECT_EQ(quiet.intval, 7);
	cvar_set_cvarf(&quiet, "%s", std::string(1100, 'v').c_str());
	EXPECT_EQ(take_log(), (logged{{CON_CRITICAL, "error setting cvar test_quiet"}}));
	EXPECT_EQ(quiet.string, "7.5");

	{
		RAIIPHYSFS_File f(PHYSFS_openWrite("vars.cfg"));
		ASSERT_TRUE(f);
		cvar_write(f);
	}
	EXPECT_EQ(vktest::read_file(dir() + "/vars.cfg"), "test_speed=-3 apples\n");
	EXPECT_STREQ(cvar_find("test_god")->name, "test_god");
	EXPECT_EQ(cvar_find("TEST_GOD"), nullptr);
}

TEST_F(Cmd, Completion)
{
	type("alias hello echo hi");
	EXPECT_STREQ(cmd_complete("He"), "help");
	EXPECT_STREQ(cmd_complete("hel"), "help");
	EXPECT_STREQ(cmd_complete("hell"), "hello");
	EXPECT_EQ(cmd_complete(""), nullptr);
	EXPECT_EQ(cmd_complete("zzz"), nullptr);
	type("unalias hello");
}

} // namespace
