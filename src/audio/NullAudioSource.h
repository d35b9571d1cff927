#pragma once

#include "audio/IAudioSource.h"

#include <cstdint>
#include <memory>

class IStreamedAudioData;
class NullAudioBuffer;
class NullAudioDevice;
class NullAudioStreamedBuffer;

// A source of the null device: nothing sounds, but its position moves on with the time
// that passes between the device's updates.
class NullAudioSource : public IAudioSource
{
public:
    NullAudioSource(NullAudioDevice* device, const NullAudioBuffer& buffer);
    // Leaves the device's list.
    ~NullAudioSource() override;
    NullAudioSource(const NullAudioSource&) = delete;
    NullAudioSource& operator=(const NullAudioSource&) = delete;

    // Keeps the position; only the pitch (at least 0.01) and the delay are used.
    void play(float volume, float pitch, uint32_t playCount, float startOffsetMs, float delayMs,
              IAudioSource* startAfter) override;
    bool isPlaying() override { return m_playing; }
    uint64_t getPosition() override { return m_position; }
    uint64_t getRemaining() override { return m_lengthFrames - m_position; }
    uint64_t getPendingDelay() override { return m_delay; }
    void pause() override { m_playing = false; }
    void stop(float, float) override { m_playing = false; }
    // Toggles: a playing source pauses.
    void resume() override { m_playing = !m_playing; }
    void setVolume(float) override {}
    void setPosition(const float[3]) override {}
    void setVelocity(const float[3]) override {}
    void setDistanceRange(float, float) override {}
    // At least 0.1.
    void setPitch(float pitch) override;
    void setFilter(float, float, float, float, float, float) override {}
    void addEffect(int) override {}
    void removeEffect(int) override {}
    void setGroup(uint32_t) override {}
    bool printDebugHeader(char[256]) override { return false; }
    bool printDebugRow(char[256]) override { return false; }
    float getVoiceLevel(int) override { return 0.0f; }
    float getVoiceLoudness(int) override { return 0.0f; }

    // elapsedMs of real time pass: the delay runs off first, then the position moves.
    // True when the sound reached its end (it goes on from its start).
    virtual bool advance(float elapsedMs);

protected:
    // The delay runs off first; then the position moves by the frames that remain.
    void advancePosition(float elapsedMs);

    bool m_playing = false;
    float m_pitch = 1.0f;
    uint32_t m_position = 0;
    uint32_t m_delay = 0;
    uint32_t m_lengthFrames;
    uint32_t m_sampleRate;
    uint32_t m_bytesPerFrame;
    uint32_t m_sizeBytes;
    NullAudioDevice* m_device;
};

// A stream's source on the null device: it keeps pulling the stream, one block each
// time a block's duration has passed. The stream is started when the source is made and
// stopped when it goes.
class NullAudioStreamedSource : public NullAudioSource
{
public:
    NullAudioStreamedSource(NullAudioDevice* device, const NullAudioStreamedBuffer& buffer);
    ~NullAudioStreamedSource() override;

    void play(float volume, float pitch, uint32_t playCount, float startOffsetMs, float delayMs,
              IAudioSource* startAfter) override;
    // Also rewinds the stream.
    void stop(float delayMs, float fadeOutMs) override;
    uint64_t getPosition() override { return static_cast<uint64_t>(m_framesConsumed) + m_position; }
    bool advance(float elapsedMs) override;

private:
    IStreamedAudioData* m_stream;
    std::unique_ptr<uint8_t[]> m_scratch;  // one block
    uint32_t m_playsLeft = 0;
    bool m_endless = false;
    uint32_t m_framesConsumed = 0;
};
