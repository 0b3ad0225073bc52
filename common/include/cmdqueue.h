/*
 * The console's command queue: lines typed in the console and files run
 * with exec wait here until the event loop works them off.
 */
#pragma once

// Run the queued commands: 1 when it stopped to wait, 0 when the queue is
// empty. Called once per event-loop step.
int cmd_queue_process();
