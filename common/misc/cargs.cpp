/*
 * The record of start-up options common to both games; the per-game parser
 * (similar/misc/args) fills it.
 */
#include "cargs.h"

CArg CGameArg;
