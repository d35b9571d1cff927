#pragma once

#include "synthesis/BandDistortion.h"
#include "synthesis/Biquad.h"
#include "synthesis/LoadSimulationRuntimeSettings.h"

#include <atomic>
#include <cstdint>
#include <vector>

// Makes the engine (or exhaust) signal sound loaded: input gain, three-band distortion and
// a chain of peaking filters (in either order), a volume oscillator following the RPM, and
// a wet/dry mix with an output gain. Every load-dependent value is interpolated between
// the two load points that bracket the current load.
//
// Threads. process, updateRpm, updateLoad, getLoad and setLoad run on the audio thread;
// setSettings and getSettings on the GUI (or batch) thread, one caller at a time.
// setSettings does the heavy part on its own thread: it copies the settings into a
// prepared state (load-point values, the new equalizer with its coefficients, the
// oscillator table) and publishes it through an atomic pointer. The first audio-thread
// call of the next block takes it with one atomic exchange, moves it in without
// allocating, and hands the replaced buffers back through a lock-free list that the next
// setSettings (or the destructor) frees. No lock is taken on either side, and setSettings
// may run while a block renders: the change is heard from the next block on.
// The single values that are read where they are used (inputGain,
// distortionBeforeEqualizer and lfoEnabled at each block, harmonic and the fade values at
// each updateRpm) are read straight from the attached settings as relaxed atomic loads
// (see SharedValue.h); everything else takes effect through setSettings.
class LoadSimulationProcessor
{
public:
    LoadSimulationProcessor();
    ~LoadSimulationProcessor();
    LoadSimulationProcessor(const LoadSimulationProcessor&) = delete;
    LoadSimulationProcessor& operator=(const LoadSimulationProcessor&) = delete;

    // Attaches settings (not owned; they must outlive the processor's use of them), or
    // re-attaches them after an edit. Always true. The oscillator phase and the filter
    // states run on.
    bool setSettings(LoadSimulationRuntimeSettings* settings);
    // The settings last given to setSettings, or null (GUI thread).
    LoadSimulationRuntimeSettings* getSettings() const { return settings; }

    // Recomputes the load-dependent values for getLoad().
    void updateLoad();
    // Sets the oscillator frequency (harmonic * rpm / 120 Hz) and its fade scale.
    void updateRpm(float rpm);
    // count samples in place. Until settings were attached the block stays unchanged.
    void process(float* samples, uint32_t count);

    // The load the interpolated values were last computed for; the mixer stores a new
    // load with setLoad and then calls updateLoad.
    float getLoad() const { return load; }
    void setLoad(float value) { load = value; }

    static constexpr uint32_t kTableSize = 256;

private:
    // The load-dependent values of one load point.
    struct PointValues
    {
        float load = 0.0f;
        float lfoAmplitudeDb = 0.0f;
        float lfoOffsetDb = 0.0f;
        float driveLow = 0.0f;
        float driveMid = 0.0f;
        float driveHigh = 0.0f;
        float wet = 1.0f;
        float dry = 0.0f;
        float gainDb = 0.0f;
    };

    // Everything setSettings prepares for the audio thread. After the hand-over the
    // vectors hold the buffers they replaced, to be freed on the preparing thread.
    struct Prepared
    {
        LoadSimulationRuntimeSettings* settings = nullptr;
        float outputGain = 1.0f;
        bool invertWet = false;
        float lowMaxFrequency = 0.0f;
        float midMaxFrequency = 0.0f;
        int32_t lowType = 0;
        int32_t midType = 0;
        int32_t highType = 0;
        std::vector<PointValues> points;
        // Band gain in dB of each equalizer filter at each point: [point * filters + j].
        std::vector<float> bandGains;
        // False when the settings had no load point: the equalizer stays as it is.
        bool equalizerRebuilt = false;
        std::vector<Biquad> equalizer;
        std::vector<int32_t> equalizerBandIndex;
        // False for a waveform outside 0..4: the table stays as it is.
        bool tableValid = false;
        float table[kTableSize + 1] = {};
        Prepared* nextRetired = nullptr;
    };

    // Fills table for waveform; false (table untouched) for an unknown waveform.
    static bool setLfoWaveform(int32_t waveform, float* table);
    // Builds the filter list and band indices for points into prepared; an empty list
    // leaves the equalizer as it is.
    static void buildEqualizer(const std::vector<LoadPoint>& points, Prepared& prepared);

    // Audio thread: takes a prepared state that setSettings published, if any.
    void adoptPending();
    void adopt(Prepared& next);
    // The interpolation of updateLoad, without the hand-over.
    void computeLoadValues();
    // GUI thread: frees the states the audio thread handed back.
    void freeRetired();

    // GUI side.
    LoadSimulationRuntimeSettings* settings = nullptr;
    std::atomic<Prepared*> pending{nullptr};
    std::atomic<Prepared*> retired{nullptr};

    // Audio side (everything below).
    LoadSimulationRuntimeSettings* attached = nullptr;
    float sampleRate = 44100.0f;
    uint32_t phase = 0;           // 8.24 fixed point into table; wraps once per period
    uint32_t phaseIncrement = 0;  // per sample
    float table[kTableSize + 1] = {};
    float oscAmplitudeDb = 0.0f;
    float oscOffsetDb = 0.0f;
    float oscFadeScale = 1.0f;
    BandDistortion bandDistortion;
    Equalizer equalizer;
    std::vector<int32_t> equalizerBandIndex;
    std::vector<PointValues> points;
    std::vector<float> bandGains;
    float outputGain = 1.0f;
    float wetGain = 1.0f;
    float dryGain = 0.0f;
    bool invertWet = false;
    float load = 0.0f;
};
