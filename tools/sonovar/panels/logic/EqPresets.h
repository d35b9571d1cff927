#pragma once

#include "synthesis/LoadEqualizerPresetsManager.h"
#include "synthesis/LoadSimulationRuntimeSettings.h"

#include <string>
#include <vector>

// Equalizer presets as the load simulation editor uses them.

inline constexpr const char* kFlatPresetName = "Flat";
// The name shown for a band list that matches no preset.
inline constexpr const char* kUnnamedPresetName = "unnamed";

// "Flat": the 29 editor bands, gain 0 dB, quality factor 4.318.
std::vector<EqBand> flatPresetBands();

// Same length, and every frequency, gain and quality factor within 0.01.
bool equalBandLists(const std::vector<EqBand>& a, const std::vector<EqBand>& b);
// Same length, and every frequency and quality factor within 0.01; gains do not count.
bool sameBandLayout(const std::vector<EqBand>& a, const std::vector<EqBand>& b);

// The first preset, in the presets' own order, equal to bands; else "unnamed".
std::string matchingPresetName(const LoadEqualizerPresetsManager& presets, const std::vector<EqBand>& bands);

// The presets file at userPath, or, while that file does not exist yet, the copy shipped
// at shippedPath (when there is one). What the manager does with a file it cannot read
// holds; false when nothing was read.
bool readLoadEqPresets(LoadEqualizerPresetsManager& presets, const std::string& userPath,
                       const std::string& shippedPath);

// Writes presets to path. The file is read again first and the presets it holds that
// presets does not are kept, so that a panel writing its own presets does not drop those
// another panel saved meanwhile. A failed write is logged as an error; false then. A file
// there that does not parse is kept aside first; keptCopy, when given, receives the copy's
// name (empty when none was made).
bool writeLoadEqPresets(const LoadEqualizerPresetsManager& presets, const std::string& path,
                        std::string* keptCopy = nullptr);
