/*
 * Turns alsa-lib's PCM hints into endpoints, opens streams on them and puts threads to sleep until
 * a stream's event is due. Each look-up reads the hints afresh and keeps no list. Card changes
 * travel from the watcher's thread through cardChanged to the registered listener. One lock guards
 * the listener pointer and is held during its callbacks, another orders starts and stops of the
 * watcher. waitForEvent sleeps on the event's descriptor together with those of the event's poll
 * source.
 */
#include "platform/AlsaAudioPlatform.h"

#include "platform/AlsaAudioClient.h"
#include "platform/IAudioDeviceListener.h"
#include "platform/PlatformEvent.h"

#include <alsa/asoundlib.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <time.h>

namespace
{
constexpr const char* kDefaultPcm = "default";
constexpr int kMaxPollDescriptors = 16;

void silentAlsaError(const char*, int, const char*, int, const char*, ...)
{
}

// What a PCM mixes in cannot be known without opening it: listings give stereo float at
// 48 kHz, which the plug layers of a desktop's configuration accept.
AudioStreamFormat nominalMixFormat()
{
    return makeExtensibleAudioFormat(AudioSubFormat::IeeeFloat, 32, 2, 48000, 0x3);
}

std::string takeHint(void* hint, const char* key)
{
    // alsa-lib allocates the string for the caller, who must free it; a missing key gives null,
    // which becomes an empty string here.
    char* value = snd_device_name_get_hint(hint, key);
    std::string text = value != nullptr ? value : "";
    std::free(value);
    return text;
}

// The PCMs the configuration hints at for the flow ("default" and "null" left out),
// and the description of "default" when there is one.
std::vector<AudioEndpoint> hintedEndpoints(AudioFlow flow, std::string* defaultName)
{
    std::vector<AudioEndpoint> endpoints;
    void** hints = nullptr;
    if (snd_device_name_hint(-1, "pcm", &hints) < 0 || hints == nullptr)
        return endpoints;
    const char* direction = flow == AudioFlow::Render ? "Output" : "Input";
    for (void** hint = hints; *hint != nullptr; ++hint)
    {
        std::string name = takeHint(*hint, "NAME");
        std::string ioid = takeHint(*hint, "IOID");
        // A hint without IOID serves both directions, so it passes for either flow; one marked
        // "Input" is left out of a render listing.
        if (name.empty() || name == "null" || (!ioid.empty() && ioid != direction))
            continue;
        std::string description = takeHint(*hint, "DESC");
        // A description may span several lines; without a line break find gives npos and the whole
        // text stays.
        description = description.substr(0, description.find('\n'));
        if (name == kDefaultPcm)
        {
            if (defaultName != nullptr && !description.empty())
                *defaultName = description;
            continue;
        }
        endpoints.push_back(
            {name, description.empty() ? name : description, kAudioFormFactorUnknown, nominalMixFormat()});
    }
    snd_device_name_free_hint(hints);
    return endpoints;
}

AudioEndpoint defaultEndpoint(const std::string& name)
{
    return {kDefaultPcm, name.empty() ? std::string("Default") : name, kAudioFormFactorUnknown, nominalMixFormat()};
}
}

AlsaAudioPlatform::AlsaAudioPlatform()
{
    static std::once_flag silenced;
    std::call_once(silenced, [] { snd_lib_error_set_handler(silentAlsaError); });
}

AlsaAudioPlatform::~AlsaAudioPlatform()
{
    std::lock_guard<std::mutex> lock(m_watcherLock);
    m_watcher.stop();
}

int AlsaAudioPlatform::getDefaultEndpoint(AudioFlow flow, AudioEndpoint* endpoint)
{
    std::string name;
    hintedEndpoints(flow, &name);
    *endpoint = defaultEndpoint(name);
    return kAudioPlatformOk;
}

int AlsaAudioPlatform::getActiveEndpoints(AudioFlow flow, std::vector<AudioEndpoint>* endpoints)
{
    std::string name;
    std::vector<AudioEndpoint> hinted = hintedEndpoints(flow, &name);
    endpoints->clear();
    // Added even when no hint mentions it, so the list is never empty and findEndpoint can always
    // find "default".
    endpoints->push_back(defaultEndpoint(name));
    endpoints->insert(endpoints->end(), hinted.begin(), hinted.end());
    return kAudioPlatformOk;
}

int AlsaAudioPlatform::findEndpoint(AudioFlow flow, const std::string& id, AudioEndpoint* endpoint)
{
    std::vector<AudioEndpoint> endpoints;
    getActiveEndpoints(flow, &endpoints);
    for (const AudioEndpoint& candidate : endpoints)
    {
        if (candidate.id == id)
        {
            *endpoint = candidate;
            return kAudioPlatformOk;
        }
    }
    return kAudioPlatformNotFound;
}

std::unique_ptr<IAudioClient> AlsaAudioPlatform::activate(AudioFlow flow, const AudioEndpoint& endpoint)
{
    if (endpoint.id == "null")
        return nullptr;
    snd_pcm_t* pcm = m_opener.open(endpoint.id, flow == AudioFlow::Capture);
    if (pcm == nullptr)
        return nullptr;
    return AlsaAudioClient::create(flow, pcm);
}

void AlsaAudioPlatform::setDeviceListener(IAudioDeviceListener* listener)
{
    {
        std::lock_guard<std::mutex> lock(m_listenerLock);
        m_listener = listener;
    }
    // The listener lock is free again by now: stop joins the watcher's thread, which may be
    // waiting for that lock in cardChanged. While the watcher runs, start does nothing and the new
    // pointer alone takes effect.
    std::lock_guard<std::mutex> lock(m_watcherLock);
    if (listener != nullptr)
        m_watcher.start([this](const std::string& cardId, bool added) { cardChanged(cardId, added); });
    else
        m_watcher.stop();
}

void AlsaAudioPlatform::cardChanged(const std::string& cardId, bool added)
{
    // Held through the callback, so setDeviceListener can't return while the old listener is still
    // being called.
    std::lock_guard<std::mutex> lock(m_listenerLock);
    if (m_listener == nullptr)
        return;
    if (added)
        m_listener->onDeviceAdded(cardId.c_str());
    else
        m_listener->onDeviceRemoved(cardId.c_str());
}

bool AlsaAudioPlatform::waitForEvent(PlatformEvent& event, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;)
    {
        if (event.tryWait())
            return true;
        pollfd fds[1 + kMaxPollDescriptors];
        fds[0] = {event.fd(), POLLIN, 0};
        int count = 1;
        bool readyNow = false;
        int64_t sleepUs = -1;
        IEventPollSource* source = event.pollSource();
        if (source != nullptr)
            count += source->preparePoll(fds + 1, kMaxPollDescriptors, &readyNow, &sleepUs);
        if (readyNow)
            return true;
        if (timeoutMs >= 0)
        {
            // Rounded up, so a remainder of 0.4 µs counts as 1 and the wait can't give up before
            // the deadline. With a zero timeout the checks above run once and the call leaves here
            // without sleeping.
            auto left = std::chrono::ceil<std::chrono::microseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return false;
            // The earlier limit wins: with 5000 µs left and a source asking for 20000, the sleep
            // lasts 5000. A negative sleepUs means no limit.
            if (sleepUs < 0 || left < sleepUs)
                sleepUs = left;
        }
        timespec sleep = {static_cast<time_t>(sleepUs / 1000000), static_cast<long>(sleepUs % 1000000) * 1000};
        int result = ppoll(fds, static_cast<nfds_t>(count), sleepUs < 0 ? nullptr : &sleep, nullptr);
        m_wakeUps.fetch_add(1, std::memory_order_relaxed);
        if (result < 0 && errno != EINTR)
            return false;
        // After a timeout, a signal or a wake the source turns down, the loop starts over and asks
        // the event, the source and the deadline again. A count above 1 implies a source.
        if (result > 0 && count > 1 && source->pollReady(fds + 1, count - 1))
            return true;
    }
}
