#pragma once

#include <cstdint>

// A playable instance of a buffer. Each play runs as one voice of the device; the
// source is deleted by its owner before the buffer and the device.
class IAudioSource
{
public:
    virtual ~IAudioSource() = default;

    // playCount 0 plays endlessly. The sound starts startOffsetMs into itself, after
    // delayMs, and after startAfter's remaining sound when that is given.
    virtual void play(float volume, float pitch, uint32_t playCount, float startOffsetMs, float delayMs,
                      IAudioSource* startAfter) = 0;
    virtual bool isPlaying() = 0;
    // Frames played, loops included.
    virtual uint64_t getPosition() = 0;
    // Frames still to play, pending delay included; 0 for endless play.
    virtual uint64_t getRemaining() = 0;
    // Frames of start delay still pending.
    virtual uint64_t getPendingDelay() = 0;
    virtual void pause() = 0;
    // Holds the sound for delayMs, then fades it to silence over fadeOutMs.
    virtual void stop(float delayMs, float fadeOutMs) = 0;
    virtual void resume() = 0;
    virtual void setVolume(float volume) = 0;
    virtual void setPosition(const float position[3]) = 0;
    virtual void setVelocity(const float velocity[3]) = 0;
    virtual void setDistanceRange(float minDistance, float maxDistance) = 0;
    virtual void setPitch(float pitch) = 0;
    virtual void setFilter(float gainLF, float gainHF, float cutoffLow, float cutoffHigh, float resonanceLow,
                           float resonanceHigh) = 0;
    virtual void addEffect(int effectSlot) = 0;
    virtual void removeEffect(int effectSlot) = 0;
    virtual void setGroup(uint32_t group) = 0;
    // One line of the source debug table, at most 255 characters and the terminator.
    virtual bool printDebugHeader(char out[256]) = 0;
    virtual bool printDebugRow(char out[256]) = 0;
    // Mean level (dB) and loudness (LUFS, -300 for none) of a voice slot.
    virtual float getVoiceLevel(int voiceSlot) = 0;
    virtual float getVoiceLoudness(int voiceSlot) = 0;
};
