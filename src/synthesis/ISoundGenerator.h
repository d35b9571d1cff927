#pragma once

#include <cstdint>

// A renderer of engine sound: mono float samples at 44100 Hz for a moving RPM.
class ISoundGenerator
{
public:
    virtual ~ISoundGenerator() = default;
    // Prepares playback (opens decoders) when the stream starts.
    virtual void start() = 0;
    // Ends playback (closes decoders) when the stream stops.
    virtual void stop() = 0;
    // Writes exactly count samples.
    virtual void render(uint32_t count, float* out) = 0;
    virtual float getMinRpm() = 0;
    virtual float getMaxRpm() = 0;
    virtual float getRpm() = 0;
    // The RPM to play from the next rendered sample on.
    virtual void setRpm(float rpm) = 0;
    // Forgets the current selection, then restarts.
    virtual void reset() = 0;
    // Rewinds the playback positions.
    virtual void restart() = 0;
};
