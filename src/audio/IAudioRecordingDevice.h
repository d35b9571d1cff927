#pragma once

#include <cstdint>

// An opened capture endpoint; deleting it closes the endpoint.
class IAudioRecordingDevice
{
public:
    virtual ~IAudioRecordingDevice() = default;

    // Up to count frames into buffer (floats or 16-bit integers, as opened): the frames
    // read, or -1 when the endpoint is lost.
    virtual int read(float* buffer, uint32_t count) = 0;
};
