/*
 * Plays the part of an audio system in memory: endpoints are added, removed and made to fail by
 * calls, streams take rendered frames or hand out fed capture packets, and a clock drains the
 * render streams. In real time a pacer thread advances them; in stepped mode tick does, and
 * waitForEvent and settle let a caller bring other threads to rest between ticks. m_lock guards
 * endpoints, streams, counters and waiters, and functions ending in Locked expect it held. A
 * notifier thread delivers queued device changes to the listener outside that lock, under
 * m_listenerLock.
 */
#include "platform/VirtualAudioPlatform.h"

#include "platform/IAudioDeviceListener.h"
#include "platform/VirtualWavFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <poll.h>

namespace
{
constexpr int64_t kUnitsPerSecond = 10000000;
// Measured in real time, even when the platform's clock is stepped.
constexpr auto kSettleLimit = std::chrono::seconds(10);

int callIndex(VirtualAudioCall call)
{
    return static_cast<int>(call);
}

int flowIndex(AudioFlow flow)
{
    return flow == AudioFlow::Render ? 0 : 1;
}
}

// A stream on a virtual endpoint. Its state is guarded by the platform's lock.
class VirtualAudioClient : public IAudioClient
{
public:
    // Runs inside activate with the platform's lock held, so it must not take the lock; activate
    // also puts the stream on the client list.
    VirtualAudioClient(VirtualAudioPlatform& platform, std::shared_ptr<VirtualAudioPlatform::Endpoint> endpoint,
                       AudioFlow flow)
        : m_platform(platform), m_endpoint(std::move(endpoint)), m_flow(flow)
    {
    }

    ~VirtualAudioClient() override
    {
        // The list holds bare pointers, so the stream leaves it under the lock before the pacer or
        // tick can reach it again. The platform must outlive its streams, since this uses its
        // lock.
        std::lock_guard<std::mutex> lock(m_platform.m_lock);
        auto& clients = m_platform.m_clients;
        clients.erase(std::remove(clients.begin(), clients.end(), this), clients.end());
    }

    bool getMixFormat(AudioStreamFormat* format) override
    {
        std::lock_guard<std::mutex> lock(m_platform.m_lock);
        // failsLocked stands first in these tests so that the call is counted even when the stream
        // is already lost.
        if (m_platform.failsLocked(VirtualAudioCall::MixFormat) || lostLocked())
            return false;
        *format = m_endpoint->config.mixFormat;
        return true;
    }

    AudioFormatSupport isFormatSupported(const AudioStreamFormat& format, AudioStreamFormat* closest) override
    {
        std::lock_guard<std::mutex> lock(m_platform.m_lock);
        if (m_platform.failsLocked(VirtualAudioCall::FormatSupport) || lostLocked())
            return AudioFormatSupport::Unsupported;
        return supportLocked(format, closest);
    }

    // Succeeds once per stream and takes just a format the endpoint supports as it stands; a
    // closest match is a refusal here.
    bool initialize(const AudioStreamFormat& format, int64_t bufferDuration) override
    {
        std::lock_guard<std::mutex> lock(m_platform.m_lock);
        if (m_platform.failsLocked(VirtualAudioCall::Initialize) || lostLocked() || m_initialized)
            return false;
        AudioStreamFormat ignored;
        if (supportLocked(format, &ignored) != AudioFormatSupport::Supported || bufferDuration <= 0)
            return false;
        uint32_t frames = m_endpoint->config.bufferFrames;
        // A configured size of 0 means the size follows from the requested duration, rounded up:
        // 30000 units (3 ms) at 44100 Hz are 132.3 frames and give 133.
        if (frames == 0)
            frames = static_cast<uint32_t>((bufferDuration * format.samplesPerSec + kUnitsPerSecond - 1) / kUnitsPerSecond);
        m_format = format;
        m_bufferFrames = std::max<uint32_t>(frames, 1);
        // Room for the whole buffer, so the largest request getBuffer can grant fits from the
        // start of the block.
        m_staging.assign(static_cast<size_t>(m_bufferFrames) * format.blockAlign, 0);
        m_initialized = true;
        return true;
    }

    bool getBufferSize(uint32_t* frames) override
    {
        std::lock_guard<std::mutex> lock(m_platform.m_lock);
        if (m_platform.failsLocked(VirtualAudioCall::BufferSize) || lostLocked() || !m_initialized)
            return false;
        *frames = m_bufferFrames;
        return true;
    }

    bool getDevicePeriod(int64_t* period) override
    {
        std::lock_guard<std::mutex> lock(m_platform.m_lock);
        if (m_platform.failsLocked(VirtualAudioCall::DevicePeriod) || lostLocked())
            return false;
        *period = m_endpoint->config.period;
        return true;
    }

    // The event is borrowed: it must live as long as the stream may signal it, and null turns
    // signalling off.
    bool setEventHandle(PlatformEvent* event) override
    {
        std::lock_guard<std::mutex> lock(m_platform.m_lock);
        if (m_platform.failsLocked(VirtualAudioCall::SetEventHandle) || lostLocked() || !m_initialized)
            return false;
        m_event = event;
        return true;
    }

    bool start() override
    {
        std::lock_guard<std::mutex> lock(m_platform.m_lock);
        if (m_platform.failsLocked(VirtualAudioCall::Start) || lostLocked() || !m_initialized || m_started)
            return false;
        m_started = true;
        // The clock restarts from zero, but m_padding is kept, so frames queued before the start
        // are the first to be played.
        m_startTime = m_platform.m_clock == VirtualClock::Stepped ? m_platform.m_now : m_platform.realNow();
        m_played = 0;
        m_boundary = 0;
        m_signalPending = false;
        // The pacer may be asleep with no time limit because no stream was playing.
        m_platform.m_paceChanged.notify_all();
        return true;
    }

    // Queued frames stay queued, and a later start goes on with them.
    bool stop() override
    {
        std::lock_guard<std::mutex> lock(m_platform.m_lock);
        if (m_platform.failsLocked(VirtualAudioCall::Stop) || lostLocked() || !m_initialized)
            return false;
        m_started = false;
        return true;
    }

    bool getCurrentPadding(uint32_t* frames) override
    {
        std::lock_guard<std::mutex> lock(m_platform.m_lock);
        if (m_platform.failsLocked(VirtualAudioCall::Padding) || lostLocked() || !m_initialized ||
            m_flow != AudioFlow::Render)
            return false;
        *frames = m_padding;
        return true;
    }

    // One buffer may be out at a time, and padding plus the request may not exceed the buffer:
    // with 480 frames and 300 queued, 180 can be had and 181 fail.
    bool getBuffer(uint32_t frames, uint8_t** data) override
    {
        std::lock_guard<std::mutex> lock(m_platform.m_lock);
        if (m_platform.failsLocked(VirtualAudioCall::GetBuffer) || lostLocked() || !m_initialized ||
            m_flow != AudioFlow::Render || m_bufferOut || frames > m_bufferFrames - m_padding)
            return false;
        *data = m_staging.data();
        m_bufferOut = true;
        m_bufferOutFrames = frames;
        return true;
    }

    bool releaseBuffer(uint32_t frames) override
    {
        std::lock_guard<std::mutex> lock(m_platform.m_lock);
        // The buffer counts as returned even when the call then fails, so that a failed release
        // does not block the next getBuffer.
        bool wasOut = m_bufferOut;
        m_bufferOut = false;
        if (m_platform.failsLocked(VirtualAudioCall::ReleaseBuffer) || lostLocked() || !wasOut ||
            frames > m_bufferOutFrames)
            return false;
        size_t bytes = static_cast<size_t>(frames) * m_format.blockAlign;
        VirtualAudioPlatform::Endpoint& endpoint = *m_endpoint;
        if (m_platform.m_keepRendered)
        {
            // The kept bytes carry a single format, so a change of encoding drops the earlier
            // ones; renderedSamples could not decode a mixture.
            if (!sameAudioEncoding(endpoint.renderedFormat, m_format))
                endpoint.rendered.clear();
            endpoint.rendered.insert(endpoint.rendered.end(), m_staging.data(), m_staging.data() + bytes);
        }
        endpoint.renderedFormat = m_format;
        if (endpoint.wav)
            endpoint.wav->append(m_format, m_staging.data(), static_cast<uint32_t>(bytes));
        m_padding += frames;
        // The first release with frames answers the wake; an empty one leaves it pending. The time
        // runs from the first unanswered signal.
        if (m_signalPending && frames > 0)
        {
            m_signalPending = false;
            m_platform.recordLatencyLocked(m_platform.nowLocked() - m_signalTime);
        }
        return true;
    }

    // Leaves the packet queued, so repeated calls give the same one until releasePacket. An empty
    // queue is a success with 0 frames, not a failure.
    bool getNextPacket(uint8_t** data, uint32_t* frames, bool* silent) override
    {
        std::lock_guard<std::mutex> lock(m_platform.m_lock);
        if (m_platform.failsLocked(VirtualAudioCall::GetPacket) || lostLocked() || !m_initialized ||
            m_flow != AudioFlow::Capture)
            return false;
        auto& packets = m_endpoint->capture;
        if (packets.empty())
        {
            *data = nullptr;
            *frames = 0;
            *silent = false;
            return true;
        }
        // The pointer handed out leads into the queued packet, so the bytes must be used before
        // the packet is released.
        VirtualAudioPlatform::Packet& packet = packets.front();
        *data = packet.silent ? nullptr : packet.bytes.data();
        *frames = packet.frames;
        *silent = packet.silent;
        return true;
    }

    bool releasePacket(uint32_t frames) override
    {
        std::lock_guard<std::mutex> lock(m_platform.m_lock);
        if (m_platform.failsLocked(VirtualAudioCall::ReleasePacket) || lostLocked() || !m_initialized)
            return false;
        // Releasing 0 frames keeps the packet for another read; otherwise the whole packet must go
        // at once, since a partial count is refused.
        if (frames == 0)
            return true;
        auto& packets = m_endpoint->capture;
        if (packets.empty() || packets.front().frames != frames)
            return false;
        packets.pop_front();
        return true;
    }

    // Plays the frames that `time` holds since the start and signals the event when a
    // period boundary was passed.
    void advanceLocked(int64_t time)
    {
        // Capture streams do not follow the clock; their packets come from feedCapture and their
        // signals from wake.
        if (m_flow != AudioFlow::Render || !m_started || !m_initialized || lostLocked())
            return;
        int64_t elapsed = time - m_startTime;
        if (elapsed <= 0)
            return;
        // The total is worked out anew from the start, so rounding does not add up over many small
        // steps. At 48000 Hz, 200000 units make 960 frames; with 480 played, 480 are due. If 300
        // are queued, they are taken and one underrun is counted.
        int64_t total = elapsed * m_format.samplesPerSec / kUnitsPerSecond;
        int64_t due = total - m_played;
        // The clock moves on by the full amount even after an underrun, so missed frames are not
        // asked for again.
        m_played = total;
        int64_t taken = std::min<int64_t>(due, m_padding);
        m_padding -= static_cast<uint32_t>(taken);
        if (due > taken)
            ++m_endpoint->underruns;
        // Several boundaries passed in one step give one signal: with a period of 100000, 250000
        // elapsed units jump from boundary 0 to 2.
        int64_t boundary = elapsed / std::max<int64_t>(m_endpoint->config.period, 1);
        if (boundary > m_boundary)
        {
            m_boundary = boundary;
            // Stamped with the time the signal goes out, so a late pacer does not count as a slow
            // client.
            signalLocked(m_platform.nowLocked());
        }
    }

    // Signals the event at `time`.
    void signalLocked(int64_t time)
    {
        if (m_event == nullptr)
            return;
        // A further signal before the release keeps the first time, so the latency covers the
        // whole wait.
        if (!m_signalPending)
        {
            m_signalPending = true;
            m_signalTime = time;
        }
        m_event->signal();
    }

    // When the next period boundary falls, or INT64_MAX when the stream does not play.
    int64_t nextBoundaryLocked() const
    {
        if (m_flow != AudioFlow::Render || !m_started || !m_initialized || lostLocked())
            return INT64_MAX;
        // Counts from the start rather than from now, so wake-ups do not drift: a period of 100000
        // with 2 boundaries passed gives the start plus 300000.
        return m_startTime + (m_boundary + 1) * std::max<int64_t>(m_endpoint->config.period, 1);
    }

    bool startedLocked() const { return m_started; }
    uint32_t paddingLocked() const { return m_padding; }
    const VirtualAudioPlatform::Endpoint& endpoint() const { return *m_endpoint; }

private:
    // Tested live, so a removal or state change takes effect on open streams at once.
    bool lostLocked() const { return m_endpoint->removed || m_endpoint->state != kAudioEndpointActive; }

    AudioFormatSupport supportLocked(const AudioStreamFormat& format, AudioStreamFormat* closest) const
    {
        const VirtualEndpointConfig& config = m_endpoint->config;
        switch (config.policy)
        {
        case VirtualFormatPolicy::Refuse:
            return AudioFormatSupport::Unsupported;
        case VirtualFormatPolicy::Accept:
            if (audioSampleType(format) != AudioSampleType::Unsupported && format.channels > 0 &&
                format.samplesPerSec > 0)
                return AudioFormatSupport::Supported;
            *closest = config.mixFormat;
            return AudioFormatSupport::ClosestMatch;
        case VirtualFormatPolicy::ProposeClosest:
            if (sameAudioEncoding(format, config.closest))
                return AudioFormatSupport::Supported;
            *closest = config.closest;
            return AudioFormatSupport::ClosestMatch;
        }
        return AudioFormatSupport::Unsupported;
    }

    VirtualAudioPlatform& m_platform;
    std::shared_ptr<VirtualAudioPlatform::Endpoint> m_endpoint;
    const AudioFlow m_flow;
    bool m_initialized = false;
    AudioStreamFormat m_format;
    uint32_t m_bufferFrames = 0;
    PlatformEvent* m_event = nullptr;
    bool m_started = false;
    int64_t m_startTime = 0;
    int64_t m_played = 0;     // frames the clock has asked for since the start
    int64_t m_boundary = 0;   // period boundaries passed since the start
    bool m_signalPending = false;  // a wake not yet answered by a release
    int64_t m_signalTime = 0;
    // Frames queued and not yet played; getBuffer keeps it at or below m_bufferFrames.
    uint32_t m_padding = 0;
    std::vector<uint8_t> m_staging;
    bool m_bufferOut = false;
    uint32_t m_bufferOutFrames = 0;
};

VirtualAudioPlatform::VirtualAudioPlatform(VirtualClock clock)
    : m_clock(clock), m_epoch(std::chrono::steady_clock::now())
{
    // Started in the body, after the members it uses have been built.
    m_notifier = std::thread([this] { notificationLoop(); });
    if (m_clock == VirtualClock::RealTime)
        m_pacer = std::thread([this] { paceLoop(); });
}

VirtualAudioPlatform::~VirtualAudioPlatform()
{
    {
        // Set under the lock, or a thread between its test and its wait could miss the
        // notification and the join would hang.
        std::lock_guard<std::mutex> lock(m_lock);
        m_stopping = true;
    }
    m_notificationReady.notify_all();
    m_paceChanged.notify_all();
    m_notifier.join();
    if (m_pacer.joinable())
        m_pacer.join();
}

std::shared_ptr<VirtualAudioPlatform> VirtualAudioPlatform::createDefault(const std::string& wavPath)
{
    auto platform = std::make_shared<VirtualAudioPlatform>(VirtualClock::RealTime);
    // A program that runs in real time would otherwise collect its whole output in memory.
    platform->setKeepRendered(false);
    VirtualEndpointConfig config;
    config.id = "virtual";
    config.name = "Virtual Output";
    platform->addEndpoint(config);
    if (!wavPath.empty())
    {
        // addEndpoint takes the lock itself, so it is taken here just after that call.
        std::lock_guard<std::mutex> lock(platform->m_lock);
        platform->findLocked(config.id)->wav = std::make_unique<VirtualWavFile>(wavPath);
    }
    return platform;
}

std::shared_ptr<VirtualAudioPlatform::Endpoint> VirtualAudioPlatform::findLocked(const std::string& id) const
{
    for (const auto& endpoint : m_endpoints)
    {
        if (endpoint->config.id == id)
            return endpoint;
    }
    return nullptr;
}

std::shared_ptr<VirtualAudioPlatform::Endpoint> VirtualAudioPlatform::defaultLocked(AudioFlow flow) const
{
    // The chosen id may name an endpoint that is gone, inactive or of the other flow; the first
    // active one in order of adding then stands in. m_defaultId is left as it is, so the chosen
    // endpoint counts again once it is active.
    std::shared_ptr<Endpoint> chosen = findLocked(m_defaultId[flowIndex(flow)]);
    if (chosen && chosen->config.flow == flow && chosen->state == kAudioEndpointActive)
        return chosen;
    for (const auto& endpoint : m_endpoints)
    {
        if (endpoint->config.flow == flow && endpoint->state == kAudioEndpointActive)
            return endpoint;
    }
    return nullptr;
}

bool VirtualAudioPlatform::failsLocked(VirtualAudioCall call)
{
    int index = callIndex(call);
    // Refused calls are counted too. A lasting failure is tested first and leaves a pending single
    // one armed.
    ++m_calls[index];
    if (m_failAlways[index])
        return true;
    if (m_failOnce[index])
    {
        m_failOnce[index] = false;
        return true;
    }
    return false;
}

int VirtualAudioPlatform::getDefaultEndpoint(AudioFlow flow, AudioEndpoint* endpoint)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (failsLocked(VirtualAudioCall::DefaultEndpoint))
        return kAudioPlatformFailed;
    std::shared_ptr<Endpoint> chosen = defaultLocked(flow);
    if (!chosen)
        return kAudioPlatformNotFound;
    *endpoint = {chosen->config.id, chosen->config.name, chosen->config.formFactor, chosen->config.mixFormat};
    return kAudioPlatformOk;
}

int VirtualAudioPlatform::getActiveEndpoints(AudioFlow flow, std::vector<AudioEndpoint>* endpoints)
{
    std::lock_guard<std::mutex> lock(m_lock);
    endpoints->clear();
    if (failsLocked(VirtualAudioCall::ActiveEndpoints))
        return kAudioPlatformFailed;
    for (const auto& endpoint : m_endpoints)
    {
        if (endpoint->config.flow != flow || endpoint->state != kAudioEndpointActive)
            continue;
        // listings repeats an endpoint in the list; 0 hides it here although findEndpoint still
        // finds it.
        for (unsigned int i = 0; i < endpoint->config.listings; ++i)
            endpoints->push_back(
                {endpoint->config.id, endpoint->config.name, endpoint->config.formFactor, endpoint->config.mixFormat});
    }
    return kAudioPlatformOk;
}

int VirtualAudioPlatform::findEndpoint(AudioFlow flow, const std::string& id, AudioEndpoint* endpoint)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (failsLocked(VirtualAudioCall::FindEndpoint))
        return kAudioPlatformFailed;
    std::shared_ptr<Endpoint> found = findLocked(id);
    // The state is not looked at, so an inactive endpoint is found as well, but activate refuses
    // it.
    if (!found || found->config.flow != flow)
        return kAudioPlatformNotFound;
    *endpoint = {found->config.id, found->config.name, found->config.formFactor, found->config.mixFormat};
    return kAudioPlatformOk;
}

std::unique_ptr<IAudioClient> VirtualAudioPlatform::activate(AudioFlow flow, const AudioEndpoint& endpoint)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (failsLocked(VirtualAudioCall::Activate))
        return nullptr;
    std::shared_ptr<Endpoint> found = findLocked(endpoint.id);
    if (!found || found->config.flow != flow || found->state != kAudioEndpointActive)
        return nullptr;
    auto client = std::make_unique<VirtualAudioClient>(*this, found, flow);
    // The list does not own the stream; its destructor takes it off again.
    m_clients.push_back(client.get());
    return client;
}

void VirtualAudioPlatform::setDeviceListener(IAudioDeviceListener* listener)
{
    // Waits for a running callback to end, so the old listener is not called after this returns. A
    // callback must not call it, since the lock is held then and does not nest.
    std::lock_guard<std::mutex> lock(m_listenerLock);
    m_listener = listener;
}

void VirtualAudioPlatform::notifyLocked(Notification notification)
{
    m_notifications.push_back(std::move(notification));
    m_notificationReady.notify_all();
}

void VirtualAudioPlatform::notificationLoop()
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;)
    {
        m_notificationReady.wait(lock, [this] { return m_stopping || !m_notifications.empty(); });
        // Stopping wins over a filled queue: notifications not yet delivered are dropped.
        if (m_stopping)
            return;
        Notification notification = std::move(m_notifications.front());
        m_notifications.pop_front();
        // Marks the notification as under way while the queue may already be empty, so
        // flushNotifications and settle do not take it for done.
        m_delivering = true;
        // Released so that the listener can call back into the platform.
        lock.unlock();
        {
            std::lock_guard<std::mutex> listenerLock(m_listenerLock);
            if (m_listener != nullptr)
            {
                const char* id = notification.id.c_str();
                switch (notification.kind)
                {
                case NotificationKind::StateChanged:
                    m_listener->onDeviceStateChanged(id, notification.state);
                    break;
                case NotificationKind::Added:
                    m_listener->onDeviceAdded(id);
                    break;
                case NotificationKind::Removed:
                    m_listener->onDeviceRemoved(id);
                    break;
                case NotificationKind::DefaultChanged:
                    m_listener->onDefaultDeviceChanged(notification.flow, id);
                    break;
                case NotificationKind::PropertyChanged:
                    m_listener->onPropertyValueChanged(id);
                    break;
                }
            }
        }
        lock.lock();
        m_delivering = false;
        m_settleChanged.notify_all();
    }
}

void VirtualAudioPlatform::addEndpoint(const VirtualEndpointConfig& config)
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::shared_ptr<Endpoint> old = findLocked(config.id);
    if (old)
    {
        // Streams on the replaced endpoint still share it and find themselves lost through this
        // mark.
        old->removed = true;
        m_endpoints.erase(std::find(m_endpoints.begin(), m_endpoints.end(), old));
    }
    auto endpoint = std::make_shared<Endpoint>();
    endpoint->config = config;
    // No channels means no closest format was given, so the mix format serves.
    if (endpoint->config.closest.channels == 0)
        endpoint->config.closest = config.mixFormat;
    m_endpoints.push_back(endpoint);
    std::string& defaultId = m_defaultId[flowIndex(config.flow)];
    // A default id that names no listed endpoint gives way to the new one; no DefaultChanged is
    // sent for it.
    if (!findLocked(defaultId))
        defaultId = config.id;
    notifyLocked({NotificationKind::Added, config.id});
}

void VirtualAudioPlatform::removeEndpoint(const std::string& id)
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::shared_ptr<Endpoint> endpoint = findLocked(id);
    if (!endpoint)
        return;
    endpoint->removed = true;
    // Must come before defaultLocked, which would pick the endpoint again while it is listed.
    m_endpoints.erase(std::find(m_endpoints.begin(), m_endpoints.end(), endpoint));
    notifyLocked({NotificationKind::Removed, id});
    AudioFlow flow = endpoint->config.flow;
    std::string& defaultId = m_defaultId[flowIndex(flow)];
    if (defaultId == id)
    {
        std::shared_ptr<Endpoint> next = defaultLocked(flow);
        defaultId = next ? next->config.id : std::string();
        // When no active endpoint is left the id is emptied and the listener hears of the removal
        // alone.
        if (next)
            notifyLocked({NotificationKind::DefaultChanged, defaultId, flow});
    }
}

void VirtualAudioPlatform::setEndpointState(const std::string& id, uint32_t state)
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::shared_ptr<Endpoint> endpoint = findLocked(id);
    if (!endpoint)
        return;
    endpoint->state = state;
    notifyLocked({NotificationKind::StateChanged, id, endpoint->config.flow, state});
}

void VirtualAudioPlatform::setDefaultEndpoint(AudioFlow flow, const std::string& id)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Stored without a check: defaultLocked falls back when the id does not name an active
    // endpoint of the flow.
    m_defaultId[flowIndex(flow)] = id;
    notifyLocked({NotificationKind::DefaultChanged, id, flow});
}

void VirtualAudioPlatform::notifyPropertyChanged(const std::string& id)
{
    std::lock_guard<std::mutex> lock(m_lock);
    notifyLocked({NotificationKind::PropertyChanged, id});
}

void VirtualAudioPlatform::failOnce(VirtualAudioCall call)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_failOnce[callIndex(call)] = true;
}

void VirtualAudioPlatform::failAlways(VirtualAudioCall call)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_failAlways[callIndex(call)] = true;
}

void VirtualAudioPlatform::clearFailures()
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::fill(std::begin(m_failOnce), std::end(m_failOnce), false);
    std::fill(std::begin(m_failAlways), std::end(m_failAlways), false);
}

uint64_t VirtualAudioPlatform::callCount(VirtualAudioCall call) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_calls[callIndex(call)];
}

int64_t VirtualAudioPlatform::realNow() const
{
    auto elapsed = std::chrono::steady_clock::now() - m_epoch;
    return std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count() / 100;
}

int64_t VirtualAudioPlatform::nowLocked() const
{
    return m_clock == VirtualClock::RealTime ? realNow() : m_now;
}

int64_t VirtualAudioPlatform::now() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return nowLocked();
}

void VirtualAudioPlatform::recordLatencyLocked(int64_t duration)
{
    // 2500 units (250 us) fall into bucket 25. The last bucket takes everything longer, and a
    // negative duration counts as 0.
    int64_t bucket = std::max<int64_t>(duration, 0) / 100;   // 10 us in 100-ns units
    ++m_latency[std::min<int64_t>(bucket, kLatencyBuckets - 1)];
    ++m_latencyCount;
}

double VirtualAudioPlatform::wakeToReleasePercentile(double fraction) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_latencyCount == 0)
        return 0.0;
    // The rank is rounded up: half of 5 samples is 2.5, so the third shortest is sought. The
    // answer in microseconds is the bucket's upper edge, so bucket 25 gives 260.
    uint64_t wanted = static_cast<uint64_t>(std::ceil(fraction * static_cast<double>(m_latencyCount)));
    uint64_t seen = 0;
    for (int i = 0; i < kLatencyBuckets; ++i)
    {
        seen += m_latency[i];
        if (seen >= wanted && seen > 0)
            return (i + 1) * 10.0;
    }
    return kLatencyBuckets * 10.0;
}

uint64_t VirtualAudioPlatform::wakeToReleaseCount() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_latencyCount;
}

void VirtualAudioPlatform::clearWakeToRelease()
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::fill(std::begin(m_latency), std::end(m_latency), 0);
    m_latencyCount = 0;
}

void VirtualAudioPlatform::wake(const std::string& id)
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (VirtualAudioClient* client : m_clients)
    {
        // Signals without regard to flow, which makes this the way a capture stream is woken; the
        // clock is not moved.
        if (client->endpoint().config.id == id && client->startedLocked())
            client->signalLocked(nowLocked());
    }
    m_settleChanged.notify_all();
}

void VirtualAudioPlatform::advanceLocked(int64_t time)
{
    for (VirtualAudioClient* client : m_clients)
        client->advanceLocked(time);
}

void VirtualAudioPlatform::tick(int64_t duration)
{
    if (m_clock != VirtualClock::Stepped || duration < 0)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    m_now += duration;
    advanceLocked(m_now);
    // Streams advance first, so a waiter that looks again finds their events signalled along with
    // the new time. Slots in use are signalled whatever their deadline; each waiter judges its
    // own.
    for (Waiter& waiter : m_waiters)
    {
        if (waiter.used)
            waiter.clockSignal.signal();
    }
    m_settleChanged.notify_all();
}

void VirtualAudioPlatform::paceLoop()
{
    std::unique_lock<std::mutex> lock(m_lock);
    while (!m_stopping)
    {
        // Advancing before the search moves the boundaries up to now, so next lies ahead and the
        // wait does not spin.
        advanceLocked(realNow());
        int64_t next = INT64_MAX;
        for (VirtualAudioClient* client : m_clients)
            next = std::min(next, client->nextBoundaryLocked());
        if (next == INT64_MAX)
            m_paceChanged.wait(lock);
        else
            m_paceChanged.wait_until(lock, m_epoch + std::chrono::nanoseconds(next * 100));
    }
}

bool VirtualAudioPlatform::waitForEvent(PlatformEvent& event, int timeoutMs)
{
    // In real time the event's own timeout serves; in stepped mode the timeout runs on the virtual
    // clock and passes as tick moves it.
    if (m_clock == VirtualClock::RealTime)
        return event.wait(timeoutMs);
    return waitStepped(event, timeoutMs);
}

bool VirtualAudioPlatform::waitStepped(PlatformEvent& event, int timeoutMs)
{
    Waiter* waiter = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (Waiter& candidate : m_waiters)
        {
            if (!candidate.used)
            {
                waiter = &candidate;
                break;
            }
        }
        // With every slot taken the call returns false at once, the same answer as a timeout.
        if (waiter == nullptr)
            return false;
        waiter->used = true;
        waiter->event = &event;
        waiter->deadline = timeoutMs < 0 ? INT64_MAX : m_now + timeoutMs * kMillisecond;
        // Drops a clock signal left over from the slot's last user.
        waiter->clockSignal.tryWait();
    }
    bool signalled = false;
    for (;;)
    {
        // The event is tried before the deadline, so one signalled at the last moment still counts
        // and a timeout of 0 makes a single try.
        if (event.tryWait())
        {
            signalled = true;
            break;
        }
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_now >= waiter->deadline)
                break;
            // Set before the lock is released and poll begins. A tick in between signals
            // clockSignal, whose descriptor then ends the poll at once.
            waiter->waiting = true;
            m_settleChanged.notify_all();
        }
        pollfd fds[2] = {{event.fd(), POLLIN, 0}, {waiter->clockSignal.fd(), POLLIN, 0}};
        while (poll(fds, 2, -1) < 0 && errno == EINTR)
        {
        }
        waiter->clockSignal.tryWait();
        std::lock_guard<std::mutex> lock(m_lock);
        waiter->waiting = false;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    waiter->used = false;
    waiter->waiting = false;
    waiter->event = nullptr;
    m_settleChanged.notify_all();
    return signalled;
}

bool VirtualAudioPlatform::settledLocked() const
{
    if (!m_notifications.empty() || m_delivering)
        return false;
    bool anyWaiting = false;
    for (const Waiter& waiter : m_waiters)
    {
        if (!waiter.used)
            continue;
        // Such a waiter still has work to do: it is running, or its poll is about to end.
        if (!waiter.waiting || waiter.event->isSignalled() || waiter.deadline <= m_now)
            return false;
        anyWaiting = true;
    }
    // With nobody waiting there is no sign that the threads have come to rest, so that is not
    // settled.
    return anyWaiting;
}

void VirtualAudioPlatform::flushNotifications()
{
    std::unique_lock<std::mutex> lock(m_lock);
    // Must not be called from a listener, whose own delivery would keep m_delivering set.
    m_settleChanged.wait(lock, [this] { return m_notifications.empty() && !m_delivering; });
}

bool VirtualAudioPlatform::settle()
{
    std::unique_lock<std::mutex> lock(m_lock);
    return m_settleChanged.wait_for(lock, kSettleLimit, [this] { return settledLocked(); });
}

std::vector<uint8_t> VirtualAudioPlatform::renderedBytes(const std::string& id) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::shared_ptr<Endpoint> endpoint = findLocked(id);
    return endpoint ? endpoint->rendered : std::vector<uint8_t>();
}

std::vector<float> VirtualAudioPlatform::renderedSamples(const std::string& id) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<float> samples;
    std::shared_ptr<Endpoint> endpoint = findLocked(id);
    if (!endpoint)
        return samples;
    const std::vector<uint8_t>& bytes = endpoint->rendered;
    switch (audioSampleType(endpoint->renderedFormat))
    {
    case AudioSampleType::Float32:
        samples.resize(bytes.size() / 4);
        if (!samples.empty())
            std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
        break;
    case AudioSampleType::Pcm16:
        // Copied out because the bytes need not be aligned for the type; a cut sample at the end
        // is dropped. -32768 gives -1.0 and 16384 gives 0.5.
        for (size_t i = 0; i + 2 <= bytes.size(); i += 2)
        {
            int16_t value;
            std::memcpy(&value, bytes.data() + i, 2);
            samples.push_back(value / 32768.0f);
        }
        break;
    case AudioSampleType::Pcm32:
        for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
        {
            int32_t value;
            std::memcpy(&value, bytes.data() + i, 4);
            samples.push_back(static_cast<float>(value / 2147483648.0));
        }
        break;
    case AudioSampleType::Unsupported:
        break;
    }
    return samples;
}

AudioStreamFormat VirtualAudioPlatform::renderedFormat(const std::string& id) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::shared_ptr<Endpoint> endpoint = findLocked(id);
    return endpoint ? endpoint->renderedFormat : AudioStreamFormat();
}

void VirtualAudioPlatform::clearRendered(const std::string& id)
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::shared_ptr<Endpoint> endpoint = findLocked(id);
    if (endpoint)
        endpoint->rendered.clear();
}

void VirtualAudioPlatform::setKeepRendered(bool keep)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_keepRendered = keep;
}

uint64_t VirtualAudioPlatform::underruns(const std::string& id) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::shared_ptr<Endpoint> endpoint = findLocked(id);
    // Kept on the endpoint, so the streams that play on it add to one number.
    return endpoint ? endpoint->underruns : 0;
}

uint32_t VirtualAudioPlatform::queuedFrames(const std::string& id) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    uint32_t frames = 0;
    for (const VirtualAudioClient* client : m_clients)
    {
        if (client->endpoint().config.id == id && client->startedLocked())
            frames += client->paddingLocked();
    }
    return frames;
}

void VirtualAudioPlatform::feedCapture(const std::string& id, const void* data, size_t bytes, uint32_t frames)
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::shared_ptr<Endpoint> endpoint = findLocked(id);
    if (!endpoint)
        return;
    Packet packet;
    const uint8_t* first = static_cast<const uint8_t*>(data);
    // Copied, so the caller's data may go after the call. The queue has no limit, and no event is
    // signalled; wake does that.
    packet.bytes.assign(first, first + bytes);
    packet.frames = frames;
    endpoint->capture.push_back(std::move(packet));
}

void VirtualAudioPlatform::feedCaptureSilence(const std::string& id, uint32_t frames)
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::shared_ptr<Endpoint> endpoint = findLocked(id);
    if (!endpoint)
        return;
    Packet packet;
    // No bytes are stored; getNextPacket hands out a null pointer and the silent mark.
    packet.frames = frames;
    packet.silent = true;
    endpoint->capture.push_back(std::move(packet));
}

size_t VirtualAudioPlatform::pendingCapturePackets(const std::string& id) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::shared_ptr<Endpoint> endpoint = findLocked(id);
    return endpoint ? endpoint->capture.size() : 0;
}
