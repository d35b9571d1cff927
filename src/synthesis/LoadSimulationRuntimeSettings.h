#pragma once

#include <cstdint>
#include <vector>

class KvtByteWriter;

// One peaking equalizer band.
struct EqBand
{
    float frequency = 0.0f;  // Hz
    float gain = 0.0f;       // dB
    float quality = 0.0f;    // quality factor
};

// The load-dependent settings at one engine load (-1 full deceleration .. 1 full
// acceleration). A new point is fully wet and neutral otherwise.
struct LoadPoint
{
    float load = 0.0f;
    float lfoAmplitudeDb = 0.0f;
    float lfoOffsetDb = 0.0f;
    std::vector<EqBand> bands;
    float driveLow = 0.0f;
    float driveMid = 0.0f;
    float driveHigh = 0.0f;
    float wet = 1.0f;
    float dry = 0.0f;
    float gainDb = 0.0f;
};

// The load simulation of the engine or of the exhaust. Load points stay sorted by load.
class LoadSimulationRuntimeSettings
{
public:
    // The defaults with two neutral points, at loads 0 and 1.
    LoadSimulationRuntimeSettings();
    void reset();

    // Adds the neutral points at loads 0 and 1 where missing; expects a list sorted by load.
    void ensureBoundaryLoadPoints();

    // Each setter changes the point at exactly `load`, or appends a new neutral point
    // with the value when there is none, and keeps the list sorted.
    void setLoadPoint(const LoadPoint& point);
    void setLoadPointWetDry(float load, float wet, float dry);
    void setLoadPointGainDb(float load, float gainDb);
    void setLoadPointLfoAmplitudeDb(float load, float value);
    void setLoadPointLfoOffsetDb(float load, float value);
    void setLoadPointEqualizer(float load, const std::vector<EqBand>& bands);
    void setLoadPointDriveLow(float load, float value);
    void setLoadPointDriveMid(float load, float value);
    void setLoadPointDriveHigh(float load, float value);
    // Removes the first point at exactly `load`; the others keep their order.
    void removeLoadPoint(float load);

    void print() const;

    // ---- Runtime file (.kvt) section ----
    // Reads the section at `section`, which lies at `offset` in a file of `fileSize` bytes;
    // the points come out sorted, with their boundary points and one band list.
    // Bytes consumed, or -1.
    int64_t readKvt(const uint8_t* section, uint64_t offset, uint64_t fileSize);
    // Appends the section.
    void writeKvt(KvtByteWriter& out) const;
    // Gives every point without bands the band list of the others, flat (gain 0 dB), so
    // the boundary points that ensureBoundaryLoadPoints adds share the list.
    void shareBandListWithBarePoints();
    // ---- end of runtime file section ----

    float inputGain = 1.0f;   // linear
    float outputGain = 1.0f;  // linear
    bool distortionBeforeEqualizer = false;
    bool invertWet = false;          // reverse the phase of the processed signal
    float lowMaxFrequency = 0.0f;    // Hz
    float midMaxFrequency = 0.0f;    // Hz
    int lowType = 0;                 // index into DistortionTypeNames
    int midType = 0;
    int highType = 0;
    bool lfoEnabled = true;
    int waveform = 0;  // index into LfoWaveformNames
    int harmonic = 6;
    float fadeStartRpm = 0.0f;
    float fadeEndRpm = 0.0f;
    float fadeMinScale = 0.0f;
    std::vector<LoadPoint> loadPoints;

private:
    void sortLoadPoints();
    // The point at exactly `load` after sorting, or null.
    LoadPoint* findLoadPoint(float load);
    // The existing point at `load`, or a new neutral one appended at `load`.
    template <typename Apply>
    void updateLoadPoint(float load, Apply apply);
};
