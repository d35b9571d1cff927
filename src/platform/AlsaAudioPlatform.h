#pragma once

#include "platform/AlsaCardWatcher.h"
#include "platform/AlsaPcmOpener.h"
#include "platform/IAudioPlatform.h"

#include <atomic>
#include <cstdint>
#include <mutex>

// The machine's sound through alsa-lib. Endpoints are the PCM "default" followed by the
// PCMs the configuration hints at for the flow; alsa-lib's "null" PCM, which swallows
// everything, is never offered. Form factors are unknown. Device changes are found by
// a watcher of the card list while a listener is registered. alsa-lib prints nothing.
// Listing endpoints opens no PCM; opening one waits at most kAlsaOpenTimeout for a sound
// server behind it (see AlsaPcmOpener).
class AlsaAudioPlatform : public IAudioPlatform
{
public:
    AlsaAudioPlatform();
    ~AlsaAudioPlatform() override;
    AlsaAudioPlatform(const AlsaAudioPlatform&) = delete;
    AlsaAudioPlatform& operator=(const AlsaAudioPlatform&) = delete;

    const char* name() const override { return "ALSA"; }
    int getDefaultEndpoint(AudioFlow flow, AudioEndpoint* endpoint) override;
    int getActiveEndpoints(AudioFlow flow, std::vector<AudioEndpoint>* endpoints) override;
    int findEndpoint(AudioFlow flow, const std::string& id, AudioEndpoint* endpoint) override;
    std::unique_ptr<IAudioClient> activate(AudioFlow flow, const AudioEndpoint& endpoint) override;
    void setDeviceListener(IAudioDeviceListener* listener) override;
    bool waitForEvent(PlatformEvent& event, int timeoutMs) override;

    // Times a thread waiting in waitForEvent has woken from its sleep, by a signal, a
    // device or the clock.
    uint64_t wakeUps() const { return m_wakeUps.load(std::memory_order_relaxed); }

private:
    void cardChanged(const std::string& cardId, bool added);

    std::mutex m_listenerLock;
    IAudioDeviceListener* m_listener = nullptr;
    std::mutex m_watcherLock;
    AlsaCardWatcher m_watcher;
    std::atomic<uint64_t> m_wakeUps{0};
    AlsaPcmOpener m_opener;
};
