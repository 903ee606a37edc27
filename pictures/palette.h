// The colours both pictures share, so a category or a zone looks the same in the chart and the map.
#pragma once

namespace tarrowsim {

extern const char* const categoryColours[]; // in the order of the categories
extern const char townColour[];
extern const char wildernessColour[];

} // namespace tarrowsim
