#pragma once

#include "audio/ReverbProperties.h"

#include <cstdint>

// The device's reverb presets: 0 and 5 generic, 1 hangar (without low frequencies),
// 2 forest, 3 parking lot, 4 city, 6 to 9 factory medium room, large room, hall and small
// room, 10 to 15 rooms of our own.
constexpr uint32_t kReverbPresetCount = 16;

// Preset index (0 to 15).
const ReverbProperties& reverbPreset(uint32_t index);
