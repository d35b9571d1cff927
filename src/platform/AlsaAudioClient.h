#pragma once

#include "platform/AudioEndpoint.h"
#include "platform/IAudioClient.h"
#include "platform/PlatformEvent.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

typedef struct _snd_pcm snd_pcm_t;
typedef struct _snd_pcm_sw_params snd_pcm_sw_params_t;

// A PCM of alsa-lib, opened without blocking so that a busy device fails at once. Output
// frames are written from a staging buffer; a wait on the event ends once per period
// played, through the PCM's own descriptors or, where those wake too early, a timer
// (see preparePoll). Channels arrive in the
// wave-format order (front, centre, LFE, back, side) and leave in ALSA's.
class AlsaAudioClient : public IAudioClient, public IEventPollSource
{
public:
    // Takes over a PCM opened without blocking; null (and the PCM closed) on failure.
    static std::unique_ptr<AlsaAudioClient> create(AudioFlow flow, snd_pcm_t* pcm);
    ~AlsaAudioClient() override;
    AlsaAudioClient(const AlsaAudioClient&) = delete;
    AlsaAudioClient& operator=(const AlsaAudioClient&) = delete;

    bool getMixFormat(AudioStreamFormat* format) override;
    AudioFormatSupport isFormatSupported(const AudioStreamFormat& format, AudioStreamFormat* closest) override;
    bool initialize(const AudioStreamFormat& format, int64_t bufferDuration) override;
    bool getBufferSize(uint32_t* frames) override;
    bool getDevicePeriod(int64_t* period) override;
    bool setEventHandle(PlatformEvent* event) override;
    bool start() override;
    bool stop() override;
    bool getCurrentPadding(uint32_t* frames) override;
    bool getBuffer(uint32_t frames, uint8_t** data) override;
    bool releaseBuffer(uint32_t frames) override;
    bool getNextPacket(uint8_t** data, uint32_t* frames, bool* silent) override;
    bool releasePacket(uint32_t frames) override;

    int preparePoll(pollfd* fds, int maxCount, bool* readyNow, int64_t* timeoutUs) override;
    bool pollReady(pollfd* fds, int count) override;

private:
    AlsaAudioClient(AudioFlow flow, snd_pcm_t* pcm) : m_flow(flow), m_pcm(pcm) {}

    // Puts an overrun, underrun or suspended stream back to work; false when it is lost.
    bool recover(int error);
    // Frames queued and the frames played since the stream was prepared; false on error.
    bool queueState(long* queued, long* played);
    // Whether a period boundary has passed since the last wake (or nothing is left to play).
    bool periodPassed();

    const AudioFlow m_flow;
    snd_pcm_t* m_pcm;
    snd_pcm_sw_params_t* m_swParams = nullptr;
    bool m_initialized = false;
    AudioStreamFormat m_format;
    unsigned long m_bufferFrames = 0;
    unsigned long m_periodFrames = 0;
    unsigned long m_availMin = 0;
    PlatformEvent* m_event = nullptr;
    std::atomic<bool> m_started{false};
    unsigned long m_written = 0;          // frames written since the stream was prepared
    unsigned long m_signalledPeriods = 0; // periods played by the last wake
    bool m_pollEarly = false;             // the PCM's descriptors wake before the boundary
    bool m_timerArmed = false;            // the wait sleeps until the boundary is due
    std::vector<uint8_t> m_staging;
    bool m_bufferOut = false;
    uint32_t m_bufferOutFrames = 0;
    uint32_t m_packetFrames = 0;
};
