#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

class DomXMLFile;

// Shared by the readers and writers of the project file's parts.

inline constexpr const char* kProjectRootName = "korvelSonovar";
inline constexpr const char* kProjectDataName = "KVTP data";
// Written by each ramp writer, read by each ramp reader.
inline constexpr const char* kProjectFftWindowSizeKey = "korvelSonovar.settings.fftWindowSize";

// Keys are formatted into buffers of this size. The longest key, a band gain
// of an exhaust load point with two 10-digit indices, needs 93 bytes.
constexpr size_t kProjectKeySize = 128;
static_assert(sizeof("korvelSonovar.loadExhaust.loadPoints.loadPoint(4294967295).equalizer.band(4294967295)#gainDb") <=
                  kProjectKeySize,
              "project keys must fit their buffers");

// The folder of the project file with its trailing '/', or "" for a bare file name.
std::string projectFolderOf(const std::string& projectPath);

// A file name as stored in the project, resolved against the project folder;
// an absolute name is used unchanged.
std::string resolveProjectFileName(const std::string& projectPath, const char* fileName);

// A sound file path as the project stores it: relative to the project folder
// when the two share a folder.
std::string projectRelativeFileName(const std::string& projectPath, const std::string& filePath);

// Removes the element at key and every later sibling of the same list: each
// removal moves the next one up to the same index. Lists are written whole, so
// entries left from a longer earlier save must go.
void removeListEntriesFrom(DomXMLFile& document, const char* key);

// Writes a float so that the reader gives it back. A value without a finite text
// (infinite, or no number, as "1e400" reads or 0 / 0 computes) would be written as
// text the reader refuses and replaces by its default; that default is written in its
// place, so the file says what a load of it gives and saving twice changes nothing.
void setReadableFloat(DomXMLFile& document, const char* key, float value, uint32_t decimals, float readerDefault);

// What the reader gives for an absent or refused quality factor.
constexpr float kDefaultQualityFactor = 4.318f;

// Gains are linear factors in memory and dB in the file. A gain of 0 (a muted
// sound, as runtime files may hold) has no dB value that the reader accepts
// ("-inf" would read back as 0 dB, full level): it is written as the floor.
constexpr float kSilentGainDb = -200.0f;

inline float gainToDb(float gain)
{
    if (!(gain > 0.0f))
        return kSilentGainDb;
    return std::max(kSilentGainDb, static_cast<float>(20.0 * std::log10(static_cast<double>(gain))));
}

inline float dbToGain(float db)
{
    return static_cast<float>(std::pow(10.0, static_cast<double>(db) / 20.0));
}
