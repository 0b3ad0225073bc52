/*
 * The multiplayer message layer.
 */
#pragma once

#include "game-seams.h"
