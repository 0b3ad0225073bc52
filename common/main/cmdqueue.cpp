/*
 * The console's command queue. Nothing can queue a command yet (the console
 * window and exec come with the commands), so the queue is always empty.
 */
#include "cmdqueue.h"

int cmd_queue_process()
{
	return 0;
}
