#pragma once

#include <string>

// The labels of an equalizer band row.

// Below 1 kHz the whole hertz ("32", "794"); from 1 kHz on the rounded hertz in
// kilohertz with one decimal ("1.0k", "12.6k").
std::string eqFrequencyLabel(float frequency);
// The quality factor with two decimals ("4.32").
std::string eqQualityLabel(float quality);
