/*
 * The main menu and the option menus.
 */
#pragma once

// Create the main-menu window (the program's first window) and return at
// once: 0, or -1 when it could not be made. The event loop then runs it.
int DoMenu();
// Hide up to 15 windows from the front of the stack and remember them,
// unless menus are already hidden: 1 when they were hidden now, else 0.
int hide_menus();
// Show again the windows hide_menus hid (those that still exist).
void show_menus();
