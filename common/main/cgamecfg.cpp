/*
 * The configuration settings shared by both games.
 */
#include "cgamecfg.h"

CCfg CGameCfg;
