/*
 * The program's entry point. Start-up and shut-down run from here.
 */
#include "vkconfig.h"

#include <cstdio>

int main(int argc, char *argv[])
{
	(void)argc;
	(void)argv;
	std::puts(VK_GAME_PROGRAM);
	return 0;
}
