/*
 * Console commands and variables: the command queue that console lines and
 * exec files feed, the built-in commands, aliases and console variables.
 */
#pragma once

#include "maths.h"

#include <physfs.h>

#include <cstdint>
#include <string>

// A command's handler: the word count and the words, the command word first.
using cmd_handler_t = void (*)(unsigned long argc, const char *const *argv);

struct cmd_t
{
	const char *name;
	cmd_handler_t function;
	const char *help_text;
};

// Longest text of one command (with its zero), most words in one command,
// longest alias name (with its zero).
constexpr unsigned CMD_MAX_LENGTH = 2048;
constexpr unsigned CMD_MAX_TOKENS = 64;
constexpr unsigned CMD_ALIAS_NAME_LENGTH = 32;
// Most commands run in one cmd_queue_process call, and most entries the
// queue holds: an alias or exec file that expands itself is stopped here
// instead of hanging the event loop or filling memory.
constexpr unsigned CMD_QUEUE_STEP_MAX = 10000;
constexpr unsigned CMD_QUEUE_MAX = 10000;

// Register the console's built-in commands.
void cmd_init();
// Register a command; a name already registered is refused.
void cmd_addcommand(const char *name, cmd_handler_t function, const char *help_text);
// Split input into commands at line feeds and at ";" outside double quotes,
// and put them at the front of the queue (insert non-zero) or at its end.
void cmd_enqueue(int insert, const char *input);
void cmd_enqueuef(int insert, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// Run the words of one command line now.
void cmd_parse(const char *input);
// Run queued commands: 1 when it stopped to wait, 0 when the queue is empty.
// Called once per event-loop step.
int cmd_queue_process();
// Run the queue until it is empty.
void cmd_queue_flush();
// The first command, else alias, else variable name that begins with input
// (without regard to case), or null for an empty or unmatched input.
const char *cmd_complete(const char *input);

// Variable flags.
constexpr uint16_t CVAR_ARCHIVE = 0x1; // written by cvar_write
constexpr uint16_t CVAR_CHEAT = 0x200; // changeable only while cheats are enabled

struct cvar_t
{
	const char *name;
	std::string string;
	uint16_t flags;
	fix value;
	int intval;
	cvar_t &operator=(const char *s);
	cvar_t &operator=(int i);
};

// Register the variable command (set).
void cvar_init();
// Register a variable (owned by the caller, which must outlive the
// registration); its value and intval are computed from its string.
void cvar_registervariable(cvar_t &cvar);
cvar_t *cvar_find(const char *name);
void cvar_set(const char *name, const char *value);
void cvar_set_cvar(cvar_t *cvar, const char *value);
void cvar_set_cvarf(cvar_t *cvar, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// "name=value" lines for every variable with CVAR_ARCHIVE.
void cvar_write(PHYSFS_File *file);
const char *cvar_complete(const char *input);
