#pragma once

#include "audio/IStreamedAudioData.h"
#include "audio/loudness/LoudnessMeter.h"
#include "synthesis/StreamRequest.h"

#include <atomic>
#include <cstdint>

class EngineSoundMixer;
struct AudioFileInfo;

// The engine sound as a stream for the audio device: each read renders the mixer and,
// while metering is on, measures the block's level and feeds the loudness meter.
//
// Threads. read runs on the thread that pulls the stream (the audio output thread of the
// software device; the GUI thread on the null device); start and stop run where the
// device makes and destroys the stream's reader. The GUI thread reads the values below
// without a lock (each is a single atomic value, at most a block old). Its resets and the
// metering switch never touch the reader's state directly: they are requests that read
// carries out before it renders, and the getters already answer as they will be after it.
//
// The owner deletes the stream (and the mixer) only once no reader holds it (isHeld): on the
// software device after its voice has ended, on the null device after its source is gone.
class SonovarToolStreamSource : public IStreamedAudioData
{
public:
    static constexpr uint32_t kBlockBytes = 4096;  // 1024 float samples
    static constexpr const char* kStreamName = "Sonovar Stream";

    // The mixer is not owned; null ends every read.
    explicit SonovarToolStreamSource(EngineSoundMixer* mixer);
    ~SonovarToolStreamSource() override = default;
    SonovarToolStreamSource(const SonovarToolStreamSource&) = delete;
    SonovarToolStreamSource& operator=(const SonovarToolStreamSource&) = delete;

    uint32_t getBlockSize() override { return kBlockBytes; }
    // Opens and closes the decoders of the mixer's generators and players.
    void start() override;
    void stop() override;
    // Float samples; once the stop sound is over, a block of silence after its last
    // sample, then fewer than asked with *ended set.
    uint32_t read(uint32_t bytes, void* buffer, bool* ended) override;
    void reset() override {}

    // Adds the block's level in dB (a full-scale sine reads 0) to the sum, unless it is
    // not finite (an empty or silent block).
    void measureBlockLevel(const float* samples, uint32_t n);

    // The description to create the stream's buffer with.
    void describe(AudioFileInfo& info);

    // True between the start and the stop of a reader: until then the stream (and the
    // mixer behind it) may still be read and must not be deleted.
    bool isHeld() const { return m_held.load(std::memory_order_acquire); }

    // ---- GUI thread ----
    bool isEnded() const;
    float getLevelSumDb() const;
    uint32_t getLevelBlockCount() const;
    uint32_t getMeterBlockCount() const;
    float getMomentaryLoudness() const;
    float getMaxMomentaryLoudness() const;
    float getIntegratedLoudness() const;
    bool isMetering() const { return m_metering.load(std::memory_order_acquire); }

    // Taken over by the next read.
    void setMetering(bool on) { m_metering.store(on, std::memory_order_release); }
    void clearEnded() { m_clearEnded.request(); }
    // Zeroes the level sum and its block count.
    void clearLevel() { m_clearLevel.request(); }
    void clearMeterBlockCount() { m_clearMeterBlockCount.request(); }
    void resetMeter() { m_resetMeter.request(); }

private:
    void carryOutRequests();

    EngineSoundMixer* m_mixer;
    std::atomic<bool> m_ended{false};
    std::atomic<float> m_levelSumDb{0.0f};
    std::atomic<uint32_t> m_levelBlockCount{0};
    LoudnessMeter m_meter;
    std::atomic<uint32_t> m_meterBlockCount{0};
    std::atomic<bool> m_metering{false};
    std::atomic<bool> m_held{false};
    // Silent samples delivered since the mixer's playback ended (read thread only).
    uint32_t m_silenceAfterEnd = 0;

    StreamRequest m_clearEnded;
    StreamRequest m_clearLevel;
    StreamRequest m_clearMeterBlockCount;
    StreamRequest m_resetMeter;
};
