#pragma once

#include <string>

// The play panel's arithmetic, kept apart from its controls.

// The RPM playback goes on from once a ramp's or the loops' range [rpmMin,
// rpmMax] is set: the current RPM raised to rpmMin, then lowered to rpmMax;
// a restart begins where the ramp begins instead (rpmMin for acceleration,
// rampType 0; rpmMax for deceleration).
float playRpmInRange(float currentRpm, float rpmMin, float rpmMax, int rampType, bool restart);

// The target load of the load-factor slider's value (percent, -100..100):
// value / 100, at most 1.
float loadFromSliderValue(int value);

// The loop chart's cursor column for an RPM: (rpm - lo) / (hi - lo) of the
// width, truncated and held to 0..width-1. Loops that span a single RPM
// (hi == lo) put it at 0.
int loopChartCursorX(int rpm, int lo, int hi, int width);

// A sounding loop in its row's Volume/Pitch column: gain x 100, '/', pitch,
// each with two significant digits as a standard stream writes them
// (0.7071 -> "71", 1.0833 -> "1.1", a gain of 1 -> "1e+02").
std::string activeLoopText(float gain, float pitch);

// A level or loudness read-out: "%.2f". (No line end after it: a one-line
// field of this toolkit shows one as a glyph.)
std::string readoutText(float value);

// A typed time in milliseconds: true, with ms set, for a whole number of at
// least 0 that fits an int. Anything else (not a number, negative, too large)
// is refused, so that a fade never wraps into the unsigned fade time.
bool parseMilliseconds(const std::string& text, int& ms);

// The integer a read-only RPM text shows; 0 when it is empty or no integer.
int integerOfText(const std::string& text);
