#pragma once

#include "platform/IAudioPlatform.h"
#include "platform/PlatformEvent.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class VirtualAudioClient;
class VirtualWavFile;

// How a virtual endpoint answers a format request.
enum class VirtualFormatPolicy
{
    Accept,          // every format with a known sample encoding
    ProposeClosest,  // only `closest`; anything else is answered with it
    Refuse,          // nothing
};

struct VirtualEndpointConfig
{
    std::string id;
    std::string name;
    AudioFlow flow = AudioFlow::Render;
    uint32_t formFactor = kAudioFormFactorSpeakers;
    AudioStreamFormat mixFormat = makeExtensibleAudioFormat(AudioSubFormat::IeeeFloat, 32, 2, 48000, 0x3);
    int64_t period = 100000;     // 100-ns units
    uint32_t bufferFrames = 0;   // 0: as many frames as the requested duration holds
    VirtualFormatPolicy policy = VirtualFormatPolicy::Accept;
    AudioStreamFormat closest;   // ProposeClosest's answer
    unsigned int listings = 1;   // times the endpoint appears in lists (a driver may repeat one)
};

// Operations of the virtual platform and its clients, for failure injection and counting.
enum class VirtualAudioCall
{
    DefaultEndpoint,
    ActiveEndpoints,
    FindEndpoint,
    Activate,
    MixFormat,
    FormatSupport,
    Initialize,
    BufferSize,
    DevicePeriod,
    SetEventHandle,
    Start,
    Stop,
    Padding,
    GetBuffer,
    ReleaseBuffer,
    GetPacket,
    ReleasePacket,
    Count
};

enum class VirtualClock
{
    Stepped,   // time moves only by tick()
    RealTime,  // a thread of the platform plays the streams at real-time pace
};

// Endpoints that exist only in this process: an output endpoint "plays" queued frames as
// its clock advances and keeps what was released to it; a capture endpoint hands out the
// packets fed to it. Endpoints come and go, change state and default at the caller's
// word, and the listener hears of it on the platform's notification thread. Any call
// can be made to fail once or always. Times are in 100-ns units.
class VirtualAudioPlatform : public IAudioPlatform
{
public:
    static constexpr int64_t kMillisecond = 10000;

    explicit VirtualAudioPlatform(VirtualClock clock);
    ~VirtualAudioPlatform() override;
    VirtualAudioPlatform(const VirtualAudioPlatform&) = delete;
    VirtualAudioPlatform& operator=(const VirtualAudioPlatform&) = delete;

    // One stereo float 48 kHz output "virtual" at real-time pace, writing what it plays
    // to wavPath unless that is empty.
    static std::shared_ptr<VirtualAudioPlatform> createDefault(const std::string& wavPath);

    const char* name() const override { return "virtual"; }
    int getDefaultEndpoint(AudioFlow flow, AudioEndpoint* endpoint) override;
    int getActiveEndpoints(AudioFlow flow, std::vector<AudioEndpoint>* endpoints) override;
    int findEndpoint(AudioFlow flow, const std::string& id, AudioEndpoint* endpoint) override;
    std::unique_ptr<IAudioClient> activate(AudioFlow flow, const AudioEndpoint& endpoint) override;
    void setDeviceListener(IAudioDeviceListener* listener) override;
    bool waitForEvent(PlatformEvent& event, int timeoutMs) override;

    // The first endpoint of a flow becomes its default. Each change is notified.
    void addEndpoint(const VirtualEndpointConfig& config);
    // Streams on a removed or inactive endpoint fail every call from then on. When the
    // default goes, the first active endpoint of its flow stands in for it.
    void removeEndpoint(const std::string& id);
    void setEndpointState(const std::string& id, uint32_t state);
    void setDefaultEndpoint(AudioFlow flow, const std::string& id);
    void notifyPropertyChanged(const std::string& id);

    void failOnce(VirtualAudioCall call);
    void failAlways(VirtualAudioCall call);
    void clearFailures();
    uint64_t callCount(VirtualAudioCall call) const;

    // Stepped clock: advances time, plays the frames that time holds from every started
    // output stream and signals the event of each that passed a period boundary; timed
    // waits end once their time has passed.
    void tick(int64_t duration);
    int64_t now() const;
    // Signals the events of the endpoint's started streams without playing anything: a
    // wake that comes early.
    void wake(const std::string& id);

    // Time from each signal of a stream's event to the next release of frames on that
    // stream, in microseconds of the platform's clock: the fraction-th percentile of the
    // waits since the last clear (10 us buckets; 20000 for longer ones).
    double wakeToReleasePercentile(double fraction) const;
    uint64_t wakeToReleaseCount() const;
    void clearWakeToRelease();

    // Waits until every notification made so far has been delivered.
    void flushNotifications();
    // Waits until every notification is delivered and a thread waits in waitForEvent
    // with nothing left to wake it. False when that does not happen within ten seconds.
    bool settle();

    // What was released to an output endpoint, as raw frames and as float samples.
    std::vector<uint8_t> renderedBytes(const std::string& id) const;
    std::vector<float> renderedSamples(const std::string& id) const;
    // Format of the stream that last released frames to the endpoint.
    AudioStreamFormat renderedFormat(const std::string& id) const;
    void clearRendered(const std::string& id);
    // Off: nothing is kept (and nothing allocated while streams play).
    void setKeepRendered(bool keep);
    // Clock advances that found a started stream short of frames.
    uint64_t underruns(const std::string& id) const;
    // Frames queued on the endpoint's started streams, not yet played.
    uint32_t queuedFrames(const std::string& id) const;

    // Queues a capture packet in the format the endpoint's stream was opened with.
    void feedCapture(const std::string& id, const void* data, size_t bytes, uint32_t frames);
    void feedCaptureSilence(const std::string& id, uint32_t frames);
    size_t pendingCapturePackets(const std::string& id) const;

private:
    friend class VirtualAudioClient;

    struct Packet
    {
        std::vector<uint8_t> bytes;
        uint32_t frames = 0;
        bool silent = false;
    };

    struct Endpoint
    {
        VirtualEndpointConfig config;
        uint32_t state = kAudioEndpointActive;
        bool removed = false;
        std::vector<uint8_t> rendered;
        AudioStreamFormat renderedFormat;
        uint64_t underruns = 0;
        std::deque<Packet> capture;
        std::unique_ptr<VirtualWavFile> wav;
    };

    enum class NotificationKind
    {
        StateChanged,
        Added,
        Removed,
        DefaultChanged,
        PropertyChanged,
    };

    struct Notification
    {
        NotificationKind kind;
        std::string id;
        AudioFlow flow = AudioFlow::Render;
        uint32_t state = 0;
    };

    // A thread inside waitForEvent on the stepped clock.
    struct Waiter
    {
        bool used = false;
        bool waiting = false;
        PlatformEvent* event = nullptr;
        int64_t deadline = 0;
        PlatformEvent clockSignal;   // signalled by every tick
    };

    static constexpr int kMaxWaiters = 4;
    static constexpr int kLatencyBuckets = 2001;   // 10 us each; the last takes the rest

    std::shared_ptr<Endpoint> findLocked(const std::string& id) const;
    std::shared_ptr<Endpoint> defaultLocked(AudioFlow flow) const;
    bool failsLocked(VirtualAudioCall call);
    void notifyLocked(Notification notification);
    void advanceLocked(int64_t time);
    int64_t realNow() const;
    bool settledLocked() const;
    void notificationLoop();
    void paceLoop();
    bool waitStepped(PlatformEvent& event, int timeoutMs);
    int64_t nowLocked() const;
    void recordLatencyLocked(int64_t duration);

    const VirtualClock m_clock;
    mutable std::mutex m_lock;
    std::vector<std::shared_ptr<Endpoint>> m_endpoints;
    std::string m_defaultId[2];
    std::vector<VirtualAudioClient*> m_clients;
    uint64_t m_calls[static_cast<int>(VirtualAudioCall::Count)] = {};
    bool m_failOnce[static_cast<int>(VirtualAudioCall::Count)] = {};
    bool m_failAlways[static_cast<int>(VirtualAudioCall::Count)] = {};
    bool m_keepRendered = true;
    int64_t m_now = 0;
    std::chrono::steady_clock::time_point m_epoch;
    Waiter m_waiters[kMaxWaiters];
    uint64_t m_latency[kLatencyBuckets] = {};
    uint64_t m_latencyCount = 0;
    std::condition_variable m_settleChanged;

    std::deque<Notification> m_notifications;
    bool m_delivering = false;
    bool m_stopping = false;
    std::condition_variable m_notificationReady;
    std::mutex m_listenerLock;
    IAudioDeviceListener* m_listener = nullptr;
    std::thread m_notifier;

    std::condition_variable m_paceChanged;
    std::thread m_pacer;
};
