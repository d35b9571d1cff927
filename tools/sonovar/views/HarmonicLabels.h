#pragma once

#include <string>
#include <vector>

// The names of the 12 harmonic lines, "1" to "12": the labels of the frame's
// harmonic menus and of the spectrum views' harmonic choices.
const std::vector<std::string>& harmonicLabels();
