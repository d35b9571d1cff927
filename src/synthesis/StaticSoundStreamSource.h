#pragma once

#include "audio/IStreamedAudioData.h"
#include "synthesis/StreamRequest.h"

#include <atomic>
#include <cstdint>

class StaticSoundPlayer;
struct AudioFileInfo;

// One static sound (a preview of a recording) as a stream for the audio device.
// Threads as for SonovarToolStreamSource: read on the thread that pulls the stream, the
// GUI's changes as requests that the next read carries out first.
class StaticSoundStreamSource : public IStreamedAudioData
{
public:
    static constexpr uint32_t kBlockBytes = 4096;  // 1024 float samples
    static constexpr const char* kStreamName = "Static Sound Stream";

    // The player is not owned; null ends every read.
    explicit StaticSoundStreamSource(StaticSoundPlayer* player) : m_player(player) {}
    ~StaticSoundStreamSource() override = default;
    StaticSoundStreamSource(const StaticSoundStreamSource&) = delete;
    StaticSoundStreamSource& operator=(const StaticSoundStreamSource&) = delete;

    uint32_t getBlockSize() override { return kBlockBytes; }
    void start() override { m_held.store(true, std::memory_order_release); }
    void stop() override { m_held.store(false, std::memory_order_release); }
    // Float samples; fewer than asked, with *ended set, at the end of the sound.
    uint32_t read(uint32_t bytes, void* buffer, bool* ended) override;
    void reset() override {}

    void describe(AudioFileInfo& info);
    // True between the start and the stop of a reader.
    bool isHeld() const { return m_held.load(std::memory_order_acquire); }

    // ---- GUI thread ----
    bool isEnded() const;
    // Taken over by the next read.
    void clearEnded() { m_clearEnded.request(); }
    // Back to the sound's first sample.
    void rewind() { m_rewind.request(); }

private:
    StaticSoundPlayer* m_player;
    std::atomic<bool> m_ended{false};
    std::atomic<bool> m_held{false};
    StreamRequest m_clearEnded;
    StreamRequest m_rewind;
};
