/*
 * The program's name and version as the window caption and the console
 * show it. Each game defines it (similar/misc/vers_id.cpp).
 */
#pragma once

extern const char g_vornask_version[];
