#pragma once

#include <cstdint>

// A sound's data as the audio device holds it: decoded samples, an encoded file, or a
// stream. Made by IAudioDevice::createBuffer; deleted by its owner after every source
// made over it.
class IAudioBuffer
{
public:
    virtual ~IAudioBuffer() = default;

    virtual uint32_t getFormat() const = 0;  // AudioFormat
    virtual bool isInterleaved() const = 0;
    virtual uint32_t getBytesPerFrame() const = 0;
    virtual uint32_t getSampleRate() const = 0;
    // frames / sampleRate * 1000
    virtual float getDurationMs() const = 0;
    // frames * bytesPerFrame
    virtual uint32_t getSizeBytes() const = 0;
    virtual const char* getName() const = 0;
};
