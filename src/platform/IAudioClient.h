#pragma once

#include "platform/AudioStreamFormat.h"

#include <cstdint>

class PlatformEvent;

// How an endpoint answers a format request.
enum class AudioFormatSupport
{
    Supported,        // usable as asked
    ClosestMatch,     // not as asked, but the proposed format is
    Unsupported,      // refused, nothing proposed
};

// A stream on one endpoint, shared with other applications and event driven. Durations
// and periods are in 100-ns units. A render client hands out room for frames and
// queues what is released; a capture client hands out packets of captured frames.
// Every operation that can fail returns false; a lost endpoint fails every call.
class IAudioClient
{
public:
    virtual ~IAudioClient() = default;

    // The format the endpoint mixes in.
    virtual bool getMixFormat(AudioStreamFormat* format) = 0;
    // On ClosestMatch, *closest receives the proposal.
    virtual AudioFormatSupport isFormatSupported(const AudioStreamFormat& format, AudioStreamFormat* closest) = 0;
    virtual bool initialize(const AudioStreamFormat& format, int64_t bufferDuration) = 0;
    // Frames the stream's buffer holds (after initialize).
    virtual bool getBufferSize(uint32_t* frames) = 0;
    // The endpoint's period: how often a render client's event is signalled.
    virtual bool getDevicePeriod(int64_t* period) = 0;
    // The event to signal whenever a period has been played.
    virtual bool setEventHandle(PlatformEvent* event) = 0;
    virtual bool start() = 0;
    virtual bool stop() = 0;

    // Render: frames queued and not yet played.
    virtual bool getCurrentPadding(uint32_t* frames) = 0;
    // Render: room for `frames` frames, written before releaseBuffer queues them.
    virtual bool getBuffer(uint32_t frames, uint8_t** data) = 0;
    virtual bool releaseBuffer(uint32_t frames) = 0;

    // Capture: the next packet (0 frames when none is ready). The same packet is
    // handed out again until it is released.
    virtual bool getNextPacket(uint8_t** data, uint32_t* frames, bool* silent) = 0;
    // Capture: releases the whole packet, or 0 frames to keep it.
    virtual bool releasePacket(uint32_t frames) = 0;
};
