#pragma once

#include <string>

class wxSlider;

// The value a slider shows above its trough, which GTK draws and clips to the
// slider. Moves the slider to its maximum (no event) and waits until GTK has
// placed the value over the knob there; then where the drawn text lies outside
// the slider, so that part of it is cut off: empty when it shows whole. GTK
// makes the text's layout at the slider's first drawing, or at this call when
// it has not been drawn yet.
std::string cutValueAtMaximum(wxSlider* slider);
