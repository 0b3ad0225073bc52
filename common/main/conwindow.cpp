/*
 * The console window. It is not built yet: opening it does nothing.
 */
#include "conwindow.h"

void con_showup()
{
}
