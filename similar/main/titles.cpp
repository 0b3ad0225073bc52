/*
 * Title screens and the exit picture. No title picture is shown yet.
 */
#include "titles.h"

namespace vks {

void show_titles()
{
}

void show_order_form()
{
}

} // namespace vks
