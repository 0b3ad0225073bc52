/*
 * The console window: slides down over the screen with the recent log and a
 * command line.
 */
#pragma once

// Open the console window (Shift+Esc through the standard handler).
void con_showup();
