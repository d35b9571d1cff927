/*
 * Fixed name and frequency tables, lookups that answer any int index, and one random generator
 * shared by its callers.
 */
#include "synthesis/RuntimeSettingsTables.h"

const char* const LfoWaveformNames[LfoWaveformCount] = {
    "TRIANGLE", "SINUS", "SAWTOOTH", "SQUARE", "EXPONENT",
};

const char* const DistortionTypeNames[DistortionTypeCount] = {
    "SINUS", "ARCTAN", "HARDCLIP", "FUZZYMOUTH", "INYOURFUZZ", "FUZZYBOOTS", "SMOOTH", "CUBIC_FULL", "CUBIC_DRIVE",
};

// 10^(k/10) Hz for k = 15..41 to two decimals (third-octave steps), then two top bands.
const float EqBandFrequencies[EqBandFrequencyCount] = {
    31.62f,   39.81f,   50.12f,   63.1f,    79.43f,   100.0f,    125.89f,  158.49f,
    199.53f,  251.19f,  316.23f,  398.11f,  501.19f,  630.96f,   794.33f,  1000.0f,
    1258.93f, 1584.89f, 1995.26f, 2511.89f, 3162.28f, 3981.07f,  5011.87f, 6309.57f,
    7943.28f, 10000.0f, 12589.26f, 16000.0f, 20000.0f,
};

const char* lfoWaveformName(int waveform)
{
    // The index is signed, so both ends are checked: 4 gives EXPONENT, while -1 and 5 give
    // UnknownTableName instead of reading outside the array.
    if (waveform < 0 || waveform >= LfoWaveformCount)
        return UnknownTableName;
    return LfoWaveformNames[waveform];
}

const char* distortionTypeName(int type)
{
    if (type < 0 || type >= DistortionTypeCount)
        return UnknownTableName;
    return DistortionTypeNames[type];
}

std::mt19937& grainRandomGenerator()
{
    // The first call seeds it, thread-safely; draws through the returned reference take no lock,
    // so threads sharing it must serialise them.
    static std::mt19937 generator{std::random_device{}()};
    return generator;
}
