#pragma once

#include <cstdint>

// The start/stop panel's arithmetic, kept apart from its controls.

// A crossfade time (ms) for a static sound of numSamples samples at 44100 Hz.
// When the sound has a file and is shorter than the time, the time becomes the
// sound's duration: numSamples x 0.022675736 in single precision, truncated
// (88200 samples give 1999 ms).
uint32_t fadeFittedToSound(uint32_t ms, bool hasFile, uint32_t numSamples);

// A start RPM inside the play panel's range [min, max]: outside it, min, and
// outOfRange is set. While the range is not known (either bound 0) every RPM
// is taken, and so is 0, the RPM of a start not set yet.
int32_t startRpmInRange(int32_t rpm, int32_t min, int32_t max, bool& outOfRange);

// The linear gain of a volume slider's value in whole dB: 10^(dB x 0.05).
float gainOfSliderDb(int db);
