#pragma once

#include "audio/IAudioSource.h"
#include "audio/core/AudioSource.h"
#include "audio/core/BiquadResonantFilter.h"

#include <atomic>
#include <cstdint>

namespace SoLoud
{
class Core;
}
class SoftAudioBuffer;
class SoftAudioDevice;
class SoftAudioVoice;

// A playable instance of a software buffer. Each play starts one voice of the mixer
// core (a SoftAudioVoice with a new reader of the buffer); a new play first stops the
// voices of the previous one, so the source has at most one voice at a time, plus none
// or one fading out after a stop.
//
// Threads: the operations run on the GUI thread. Voices end on the output thread too
// (at their last play, or when a fade-out stop is done): that is where the voice handle
// is freed and the source leaves the playing list, so both are atomic.
class SoftAudioSource : public IAudioSource, public SoLoud::AudioSource
{
public:
    // The resonant low-pass every source carries; each voice's instance starts with the
    // stored wet value (0: no filtering).
    class BiquadResonantFilterWithDefaultWet : public SoLoud::BiquadResonantFilter
    {
    public:
        SoLoud::FilterInstance* createInstance() override;

        float mDefaultWet = 0.0f;
    };

    SoftAudioSource(SoftAudioDevice* device, SoftAudioBuffer* buffer, SoLoud::Core* core, bool positional);
    // Stops the voices first, then leaves the device's lists.
    ~SoftAudioSource() override;
    SoftAudioSource(const SoftAudioSource&) = delete;
    SoftAudioSource& operator=(const SoftAudioSource&) = delete;

    // IAudioSource. setFilter below takes the six filter values; the core's filter slots
    // stay reachable under their own signature.
    using SoLoud::AudioSource::setFilter;
    void play(float volume, float pitch, uint32_t playCount, float startOffsetMs, float delayMs,
              IAudioSource* startAfter) override;
    bool isPlaying() override { return m_playingFlag.load(std::memory_order_acquire) != 0; }
    uint64_t getPosition() override;
    uint64_t getRemaining() override;
    uint64_t getPendingDelay() override;
    void pause() override;
    void stop(float delayMs, float fadeOutMs) override;
    void resume() override;
    void setVolume(float volume) override;
    void setPosition(const float position[3]) override;
    void setVelocity(const float velocity[3]) override;
    void setDistanceRange(float minDistance, float maxDistance) override;
    void setPitch(float pitch) override;
    void setFilter(float gainLF, float gainHF, float cutoffLow, float cutoffHigh, float resonanceLow,
                   float resonanceHigh) override;
    void addEffect(int effectSlot) override;
    void removeEffect(int effectSlot) override;
    void setGroup(uint32_t group) override;
    bool printDebugHeader(char out[256]) override;
    bool printDebugRow(char out[256]) override;
    float getVoiceLevel(int voiceSlot) override;
    float getVoiceLoudness(int voiceSlot) override;

    // SoLoud::AudioSource: a voice with a new reader; null when the buffer has nothing
    // to play.
    SoLoud::AudioSourceInstance* createInstance() override;

    // Takes the filter values of the source and its group into the low-pass; reaches
    // the playing voice under the audio mutex.
    void applyFilter();

    // For the device's group operations, with the audio mutex held: the group's volume
    // and filter reach the playing voice and a fading one.
    void reapplyVolumeLocked();
    void applyFilterLocked();

    // A voice of this source is being deleted (output thread, or the GUI thread with
    // the audio mutex held).
    void voiceEnded(SoLoud::handle voiceHandle);

    // Drops a finished fade-out: true when the stopping voice no longer exists. Audio
    // mutex held.
    bool finishStopLocked();

    uint32_t getGroup() const { return m_group; }
    SoLoud::handle getVoiceHandle() const { return m_voiceHandle.load(std::memory_order_acquire); }
    int getEffectSlot() const { return m_effectSlot; }
    SoftAudioBuffer* getBuffer() const { return m_buffer; }

private:
    struct FilterChange
    {
        bool wet = false;
        bool parameters = false;
    };

    // The voice of a handle, or null; the audio mutex is held.
    SoftAudioVoice* voiceOf(SoLoud::handle voiceHandle) const;
    int slotOf(SoLoud::handle voiceHandle) const;
    // The slot holds this source's voice or its fading one.
    bool ownsSlot(int voiceSlot) const;
    float groupVolume() const;
    // Steps that decide the low-pass from the source's and the group's values.
    FilterChange updateFilter();
    void applyFilterToVoiceLocked(SoLoud::handle voiceHandle, const FilterChange& change);
    // The frames of a getInfo key, rounded; 0 without a voice.
    uint64_t infoFrames(unsigned int key);
    void enterPlayingList();
    void leavePlayingList();

    SoLoud::Core* m_core;
    SoftAudioDevice* m_device;
    SoftAudioBuffer* m_buffer;
    BiquadResonantFilterWithDefaultWet m_filter;
    std::atomic<SoLoud::handle> m_voiceHandle{0};
    SoLoud::handle m_stoppingHandle = 0;
    uint32_t m_group = 0;
    bool m_positional;
    float m_position[3] = {0.0f, 0.0f, 0.0f};
    float m_velocity[3] = {0.0f, 0.0f, 0.0f};
    float m_gainLF = 1.0f;
    float m_gainHF = 1.0f;
    float m_cutoffLow = -1.0f;
    float m_cutoffHigh = -1.0f;
    float m_resonanceLow = -1.0f;
    float m_resonanceHigh = -1.0f;
    float m_volume = 1.0f;
    int m_effectSlot = -1;
    std::atomic<int> m_playingFlag{0};
};
