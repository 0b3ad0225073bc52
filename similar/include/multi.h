/*
 * The multiplayer message layer.
 */
#pragma once

#include "gamemode.h"
