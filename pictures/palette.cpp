/*
 * Defines the shared colour strings and stops the build when the category table's length differs
 * from categoryCount.
 */
#include "palette.h"

#include <iterator>

#include "run.h"

namespace tarrowsim {

const char* const categoryColours[] = {"#8d6e3f", "#34495e", "#c0392b", "#2471a3", "#1e8449"};
static_assert(std::size(categoryColours) == categoryCount, "a colour for every category");
const char townColour[] = "#d35400";
const char wildernessColour[] = "#7d3c98";

} // namespace tarrowsim
