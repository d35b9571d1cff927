/*
 * Plays and records through an ALSA PCM for callers that work with frames, 100 ns durations and an
 * event. initialize() fixes the stream's parameters and the staging buffer that both directions
 * share. An output lends that buffer with getBuffer() and writes it in releaseBuffer(); a capture
 * fills it in getNextPacket() and keeps it until releasePacket(). For an output, the event calls
 * preparePoll() and pollReady(), which turn ALSA's free-space wakeups into one wake per played
 * period. The counts behind this restart together in stop() and recover().
 */
#include "platform/AlsaAudioClient.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace
{
// Durations are in units of 100 ns, ten to a microsecond. The default period of 100000 units is
// thus the same 10 ms as kPeriodMicroseconds.
constexpr int64_t kUnitsPerSecond = 10000000;
constexpr unsigned kPeriodMicroseconds = 10000;
constexpr int64_t kDefaultPeriod = 100000;
constexpr uint32_t kPreferredRate = 48000;

snd_pcm_format_t alsaFormat(AudioSampleType type)
{
    switch (type)
    {
    case AudioSampleType::Float32:
        return SND_PCM_FORMAT_FLOAT_LE;
    case AudioSampleType::Pcm16:
        return SND_PCM_FORMAT_S16_LE;
    case AudioSampleType::Pcm32:
        return SND_PCM_FORMAT_S32_LE;
    case AudioSampleType::Unsupported:
        break;
    }
    return SND_PCM_FORMAT_UNKNOWN;
}

// The wave-format speaker mask that ALSA's default layout for that many channels matches.
uint32_t channelMaskFor(unsigned channels)
{
    // Each mask has as many bits set as there are channels, four in 0x33 for example. Other counts
    // give 0, which assigns no speakers.
    switch (channels)
    {
    case 1:
        return 0x4;
    case 2:
        return 0x3;
    case 4:
        return 0x33;
    case 6:
        return 0x3F;
    case 8:
        return 0x63F;
    default:
        return 0;
    }
}

AudioStreamFormat formatOf(AudioSampleType type, unsigned channels, unsigned rate)
{
    if (type == AudioSampleType::Float32)
        return makeExtensibleAudioFormat(AudioSubFormat::IeeeFloat, 32, static_cast<uint16_t>(channels), rate,
                                         channelMaskFor(channels));
    // Callers turn Unsupported away beforehand, so only the two PCM types get here.
    uint16_t bits = type == AudioSampleType::Pcm16 ? 16 : 32;
    return makeExtensibleAudioFormat(AudioSubFormat::Pcm, bits, static_cast<uint16_t>(channels), rate,
                                     channelMaskFor(channels));
}

// A configuration space for the PCM with interleaved read/write access, in `params`.
bool anyInterleaved(snd_pcm_t* pcm, snd_pcm_hw_params_t* params)
{
    // Interleaved access is what snd_pcm_writei and snd_pcm_readi need, and it matches the
    // frame-by-frame layout of the staging buffer.
    return snd_pcm_hw_params_any(pcm, params) >= 0 &&
           snd_pcm_hw_params_set_access(pcm, params, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0;
}

AudioSampleType firstSupportedType(snd_pcm_t* pcm, snd_pcm_hw_params_t* params)
{
    // The order is the order of preference. Testing does not narrow the space, so the caller still
    // has to set the type it gets.
    for (AudioSampleType type : {AudioSampleType::Float32, AudioSampleType::Pcm16, AudioSampleType::Pcm32})
    {
        if (snd_pcm_hw_params_test_format(pcm, params, alsaFormat(type)) == 0)
            return type;
    }
    return AudioSampleType::Unsupported;
}

// The nearest channel count and rate the space allows (applied to a copy).
void nearest(snd_pcm_t* pcm, const snd_pcm_hw_params_t* params, unsigned* channels, unsigned* rate)
{
    // Each "near" call narrows the space it works on, hence the copy. Channels go first, so the
    // rate found is one the device offers with that channel count.
    snd_pcm_hw_params_t* copy;
    snd_pcm_hw_params_alloca(&copy);
    snd_pcm_hw_params_copy(copy, params);
    if (snd_pcm_hw_params_set_channels_near(pcm, copy, channels) < 0)
        *channels = 2;
    if (snd_pcm_hw_params_set_rate_near(pcm, copy, rate, nullptr) < 0)
        *rate = kPreferredRate;
}
}

std::unique_ptr<AlsaAudioClient> AlsaAudioClient::create(AudioFlow flow, snd_pcm_t* pcm)
{
    // The client owns the PCM from here on: if the allocation below fails, its destructor closes
    // the handle, and the caller must not close it again.
    std::unique_ptr<AlsaAudioClient> client(new AlsaAudioClient(flow, pcm));
    if (snd_pcm_sw_params_malloc(&client->m_swParams) < 0)
        return nullptr;
    return client;
}

AlsaAudioClient::~AlsaAudioClient()
{
    // Detached first, so that the event cannot poll a closed PCM or call into a destroyed client.
    if (m_event != nullptr)
        m_event->clearPollSource(this);
    snd_pcm_close(m_pcm);
    if (m_swParams != nullptr)
        snd_pcm_sw_params_free(m_swParams);
}

bool AlsaAudioClient::getMixFormat(AudioStreamFormat* format)
{
    // ALSA has no mix format: the endpoint's own is stereo at 48 kHz in float where the
    // device allows, else the nearest it does.
    snd_pcm_hw_params_t* params;
    snd_pcm_hw_params_alloca(&params);
    if (!anyInterleaved(m_pcm, params))
        return false;
    AudioSampleType type = firstSupportedType(m_pcm, params);
    if (type == AudioSampleType::Unsupported)
        return false;
    // Set before the search, so that the channels and rate found are possible with this sample
    // type.
    snd_pcm_hw_params_set_format(m_pcm, params, alsaFormat(type));
    unsigned channels = 2;
    unsigned rate = kPreferredRate;
    nearest(m_pcm, params, &channels, &rate);
    *format = formatOf(type, channels, rate);
    return true;
}

AudioFormatSupport AlsaAudioClient::isFormatSupported(const AudioStreamFormat& format, AudioStreamFormat* closest)
{
    snd_pcm_hw_params_t* params;
    snd_pcm_hw_params_alloca(&params);
    if (!anyInterleaved(m_pcm, params))
        return AudioFormatSupport::Unsupported;
    AudioSampleType type = audioSampleType(format);
    bool typeOk = type != AudioSampleType::Unsupported &&
                  snd_pcm_hw_params_set_format(m_pcm, params, alsaFormat(type)) >= 0;
    // With another sample type the answer can no longer be Supported, but the search goes on to
    // build the closest format.
    if (!typeOk)
    {
        type = firstSupportedType(m_pcm, params);
        if (type == AudioSampleType::Unsupported)
            return AudioFormatSupport::Unsupported;
        snd_pcm_hw_params_set_format(m_pcm, params, alsaFormat(type));
    }
    bool channelsOk = format.channels > 0 && snd_pcm_hw_params_test_channels(m_pcm, params, format.channels) == 0;
    bool rateOk = false;
    // A device may offer a rate only with some channel counts, so the rate is tested in a copy
    // already narrowed to the requested count.
    if (channelsOk)
    {
        snd_pcm_hw_params_t* withChannels;
        snd_pcm_hw_params_alloca(&withChannels);
        snd_pcm_hw_params_copy(withChannels, params);
        snd_pcm_hw_params_set_channels(m_pcm, withChannels, format.channels);
        rateOk = format.samplesPerSec > 0 &&
                 snd_pcm_hw_params_test_rate(m_pcm, withChannels, format.samplesPerSec, 0) == 0;
    }
    if (typeOk && channelsOk && rateOk)
        return AudioFormatSupport::Supported;
    // Zeros in the request are replaced before the search. A request for stereo float at 44100 on
    // a device that only has 16-bit stereo at 48000 ends as 16-bit PCM, 2 channels, 48000. The
    // closest format is written only for this result.
    unsigned channels = format.channels > 0 ? format.channels : 2;
    unsigned rate = format.samplesPerSec > 0 ? format.samplesPerSec : kPreferredRate;
    nearest(m_pcm, params, &channels, &rate);
    *closest = formatOf(type, channels, rate);
    return AudioFormatSupport::ClosestMatch;
}

bool AlsaAudioClient::initialize(const AudioStreamFormat& format, int64_t bufferDuration)
{
    AudioSampleType type = audioSampleType(format);
    if (m_initialized || type == AudioSampleType::Unsupported || bufferDuration <= 0)
        return false;
    snd_pcm_hw_params_t* params;
    snd_pcm_hw_params_alloca(&params);
    unsigned periodTime = kPeriodMicroseconds;
    // Dividing by 10 gives microseconds. At least two periods are asked for, so one can play while
    // the next is filled: 100000 units become 10000 and are raised to 20000.
    unsigned bufferTime = static_cast<unsigned>(std::max<int64_t>(bufferDuration / 10, 2 * kPeriodMicroseconds));
    // Sample type, channels and rate must be met exactly, or the caller's frames would be misread.
    // Period and buffer times may be rounded by the device, which is why the real sizes are read
    // back afterwards.
    if (!anyInterleaved(m_pcm, params) || snd_pcm_hw_params_set_format(m_pcm, params, alsaFormat(type)) < 0 ||
        snd_pcm_hw_params_set_channels(m_pcm, params, format.channels) < 0 ||
        snd_pcm_hw_params_set_rate(m_pcm, params, format.samplesPerSec, 0) < 0 ||
        snd_pcm_hw_params_set_period_time_near(m_pcm, params, &periodTime, nullptr) < 0 ||
        snd_pcm_hw_params_set_buffer_time_near(m_pcm, params, &bufferTime, nullptr) < 0 ||
        snd_pcm_hw_params(m_pcm, params) < 0)
        return false;
    snd_pcm_uframes_t bufferFrames = 0;
    snd_pcm_uframes_t periodFrames = 0;
    // A period of zero frames is refused because periodPassed() divides by it.
    if (snd_pcm_hw_params_get_buffer_size(params, &bufferFrames) < 0 ||
        snd_pcm_hw_params_get_period_size(params, &periodFrames, nullptr) < 0 || periodFrames == 0)
        return false;

    // Started only by start(): the stream must not run before the caller asks, nor
    // stop by itself except when it runs dry.
    snd_pcm_uframes_t boundary = 0;
    // The boundary is more than can ever be queued, so no write reaches the start threshold. The
    // stop threshold is reached when the whole buffer is free, that is when nothing is left to
    // play.
    if (snd_pcm_sw_params_current(m_pcm, m_swParams) < 0 ||
        snd_pcm_sw_params_get_boundary(m_swParams, &boundary) < 0 ||
        snd_pcm_sw_params_set_start_threshold(m_pcm, m_swParams, boundary) < 0 ||
        snd_pcm_sw_params_set_stop_threshold(m_pcm, m_swParams, bufferFrames) < 0 ||
        snd_pcm_sw_params_set_avail_min(m_pcm, m_swParams, periodFrames) < 0 ||
        snd_pcm_sw_params(m_pcm, m_swParams) < 0)
        return false;

    m_format = format;
    m_bufferFrames = bufferFrames;
    m_periodFrames = periodFrames;
    // Mirrors the value installed in the PCM, so that preparePoll() can skip the call when nothing
    // changes.
    m_availMin = periodFrames;
    // Sized for the largest request getBuffer() accepts and not resized later, so a lent pointer
    // stays valid.
    m_staging.assign(static_cast<size_t>(bufferFrames) * format.blockAlign, 0);
    m_initialized = true;
    return true;
}

bool AlsaAudioClient::getBufferSize(uint32_t* frames)
{
    if (!m_initialized)
        return false;
    *frames = static_cast<uint32_t>(m_bufferFrames);
    return true;
}

// A period of 512 frames at 48000 Hz gives 106666 units; the rate times that is 511.9968 frames,
// which rounds up to 512 again. The product is taken in 64 bits, since 512 times 10000000 already
// exceeds 32.
bool AlsaAudioClient::getDevicePeriod(int64_t* period)
{
    // Rounded down, so that rate x period rounds back up to the period's frames.
    if (!m_initialized)
        *period = kDefaultPeriod;
    else
        *period = static_cast<int64_t>(m_periodFrames) * kUnitsPerSecond / m_format.samplesPerSec;
    return true;
}

bool AlsaAudioClient::setEventHandle(PlatformEvent* event)
{
    if (!m_initialized)
        return false;
    if (m_event != nullptr)
        m_event->clearPollSource(this);
    m_event = event;
    // Only an output feeds the event from the PCM, as pollReady() looks for POLLOUT alone. A null
    // event just detaches the previous one.
    if (m_event != nullptr && m_flow == AudioFlow::Render)
        m_event->setPollSource(this);
    return true;
}

bool AlsaAudioClient::start()
{
    if (!m_initialized)
        return false;
    m_started = true;
    if (m_flow == AudioFlow::Capture)
    {
        // Starting a stream that already runs fails in ALSA, but here it counts as started.
        if (snd_pcm_start(m_pcm) < 0 && snd_pcm_state(m_pcm) != SND_PCM_STATE_RUNNING)
            return false;
        return true;
    }
    // An output with nothing queued starts with its first write instead.
    snd_pcm_sframes_t avail = snd_pcm_avail(m_pcm);
    // Less free space than the whole buffer means something is queued. An output started empty
    // would run dry at once.
    if (snd_pcm_state(m_pcm) == SND_PCM_STATE_PREPARED && avail >= 0 &&
        static_cast<unsigned long>(avail) < m_bufferFrames)
        snd_pcm_start(m_pcm);
    // A thread already waiting polls the descriptors from now on.
    if (m_event != nullptr)
        m_event->signal();
    return true;
}

bool AlsaAudioClient::stop()
{
    if (!m_initialized)
        return false;
    m_started = false;
    // Dropping discards the queued frames without playing them. Preparing then brings the PCM back
    // to the PREPARED state that start() and releaseBuffer() test for before they start it.
    snd_pcm_drop(m_pcm);
    snd_pcm_prepare(m_pcm);
    m_written = 0;
    m_signalledPeriods = 0;
    m_packetFrames = 0;
    return true;
}

// Brings the PCM back after running dry or over (EPIPE) or after a system suspend (ESTRPIPE); any
// other error is left to the caller. A suspended device that cannot resume is prepared anew.
bool AlsaAudioClient::recover(int error)
{
    int result = -1;
    if (error == -EPIPE)
        result = snd_pcm_prepare(m_pcm);
    else if (error == -ESTRPIPE)
    {
        result = snd_pcm_resume(m_pcm);
        if (result < 0)
            result = snd_pcm_prepare(m_pcm);
    }
    if (result < 0)
        return false;
    m_written = 0;
    m_signalledPeriods = 0;
    m_packetFrames = 0;
    // A capture has no write that would start it again, so it is restarted here. A prepared output
    // has an empty queue and waits for releaseBuffer() to fill and start it.
    if (m_flow == AudioFlow::Capture && m_started)
        snd_pcm_start(m_pcm);
    return true;
}

// Derives both counts from the free space. With a buffer of 1920 frames, 1440 written and 960
// free, 960 are queued and 480 have been played. Free space beyond the buffer size counts as an
// empty queue. Errors are only reported, not recovered from.
bool AlsaAudioClient::queueState(long* queued, long* played)
{
    snd_pcm_sframes_t avail = snd_pcm_avail(m_pcm);
    if (avail < 0)
        return false;
    *queued = static_cast<long>(m_bufferFrames) - std::min<long>(avail, static_cast<long>(m_bufferFrames));
    *played = std::max<long>(static_cast<long>(m_written) - *queued, 0);
    return true;
}

bool AlsaAudioClient::getCurrentPadding(uint32_t* frames)
{
    if (!m_initialized || m_flow != AudioFlow::Render)
        return false;
    // A pass runs: the next wait starts its own sleep.
    m_timerArmed = false;
    snd_pcm_sframes_t avail = snd_pcm_avail(m_pcm);
    // One recovery, then the question is asked again. A freshly prepared PCM is empty, so the
    // caller sees a padding of 0 and can refill the whole buffer.
    if ((avail == -EPIPE || avail == -ESTRPIPE) && recover(static_cast<int>(avail)))
        avail = snd_pcm_avail(m_pcm);
    if (avail < 0)
        return false;
    *frames = static_cast<uint32_t>(m_bufferFrames - std::min<unsigned long>(avail, m_bufferFrames));
    return true;
}

bool AlsaAudioClient::getBuffer(uint32_t frames, uint8_t** data)
{
    // The same memory is lent each time, so a second request before releaseBuffer() is refused.
    // The limit is the buffer's size, not the space free at the moment.
    if (!m_initialized || m_flow != AudioFlow::Render || m_bufferOut || frames > m_bufferFrames)
        return false;
    *data = m_staging.data();
    m_bufferOut = true;
    m_bufferOutFrames = frames;
    return true;
}

bool AlsaAudioClient::releaseBuffer(uint32_t frames)
{
    bool wasOut = m_bufferOut;
    // The loan ends even if the call is then refused, so the next getBuffer() is not blocked.
    // Fewer frames than were lent are fine.
    m_bufferOut = false;
    if (!wasOut || frames > m_bufferOutFrames)
        return false;

    // Centre and LFE come third and fourth in the wave-format order, after the back
    // pair in ALSA's.
    uint32_t channels = m_format.channels;
    // For 16-bit samples in 6 channels, bytes 4 to 7 of each 12-byte frame change places with
    // bytes 8 to 11. With 8 channels the last pair stays where it is. The swap space holds two
    // samples of up to 4 bytes, the widest type initialize() accepts.
    if (channels == 6 || channels == 8)
    {
        size_t sampleBytes = m_format.blockAlign / channels;
        uint8_t swap[8];
        for (uint32_t i = 0; i < frames; ++i)
        {
            uint8_t* frame = m_staging.data() + static_cast<size_t>(i) * m_format.blockAlign;
            std::memcpy(swap, frame + 2 * sampleBytes, 2 * sampleBytes);
            std::memmove(frame + 2 * sampleBytes, frame + 4 * sampleBytes, 2 * sampleBytes);
            std::memcpy(frame + 4 * sampleBytes, swap, 2 * sampleBytes);
        }
    }

    const uint8_t* next = m_staging.data();
    snd_pcm_uframes_t remaining = frames;
    // At most two recoveries per call; a third error of this kind fails it, so a broken device
    // cannot hold the loop. After a recovery the same remaining frames are tried again, since the
    // position has not moved.
    int recoveries = 0;
    while (remaining > 0)
    {
        snd_pcm_sframes_t written = snd_pcm_writei(m_pcm, next, remaining);
        if (written > 0)
        {
            next += static_cast<size_t>(written) * m_format.blockAlign;
            remaining -= static_cast<snd_pcm_uframes_t>(written);
            m_written += static_cast<unsigned long>(written);
        }
        else if (written == 0 || written == -EAGAIN)
            break;   // no room left: the caller asked for more than the free space
        else if ((written == -EPIPE || written == -ESTRPIPE) && recoveries++ < 2)
        {
            if (!recover(static_cast<int>(written)))
                return false;
        }
        else
            return false;
    }
    // The start threshold is never reached, so the start has to be explicit, both for the first
    // write after start() and after a recovery. Frames written before start() stay queued.
    if (m_started && m_written > 0 && snd_pcm_state(m_pcm) == SND_PCM_STATE_PREPARED)
        snd_pcm_start(m_pcm);
    return true;
}

bool AlsaAudioClient::getNextPacket(uint8_t** data, uint32_t* frames, bool* silent)
{
    if (!m_initialized || m_flow != AudioFlow::Capture)
        return false;
    *silent = false;
    // A packet not yet released is handed out again unchanged; new frames are read only when none
    // is held.
    if (m_packetFrames == 0)
    {
        snd_pcm_sframes_t avail = snd_pcm_avail(m_pcm);
        if (avail == -EPIPE || avail == -ESTRPIPE)
        {
            if (!recover(static_cast<int>(avail)))
                return false;
            avail = 0;
        }
        if (avail < 0)
            return false;
        // At most one period per packet, and never more than is ready. With 1000 frames waiting
        // and a period of 480, successive packets have 480, 480 and 40 frames if no more arrive
        // meanwhile; then comes an empty one, which is still a success.
        snd_pcm_uframes_t wanted = std::min<snd_pcm_uframes_t>(avail, m_periodFrames);
        if (wanted > 0)
        {
            snd_pcm_sframes_t read = snd_pcm_readi(m_pcm, m_staging.data(), wanted);
            if (read == -EPIPE || read == -ESTRPIPE)
            {
                if (!recover(static_cast<int>(read)))
                    return false;
                read = 0;
            }
            else if (read == -EAGAIN)
                read = 0;
            if (read < 0)
                return false;
            m_packetFrames = static_cast<uint32_t>(read);
        }
    }
    *data = m_packetFrames > 0 ? m_staging.data() : nullptr;
    *frames = m_packetFrames;
    return true;
}

bool AlsaAudioClient::releasePacket(uint32_t frames)
{
    // A packet is released whole or not at all. Zero keeps it, so the next getNextPacket() returns
    // the same frames.
    if (frames == 0)
        return true;
    if (frames != m_packetFrames)
        return false;
    m_packetFrames = 0;
    return true;
}

bool AlsaAudioClient::periodPassed()
{
    long queued = 0;
    long played = 0;
    if (!queueState(&queued, &played))
        return true;   // the next pass finds out what went wrong
    // With a period of 480 and 1000 frames played, two periods are complete. If one had been
    // signalled, this answers true and records two, so the same boundary is not reported again and
    // several passed at once give one wake. An empty queue always answers true, because the caller
    // has to refill it.
    unsigned long periods = static_cast<unsigned long>(played) / m_periodFrames;
    if (periods > m_signalledPeriods || queued == 0)
    {
        m_signalledPeriods = periods;
        return true;
    }
    return false;
}

// The event stands for "a period has been played": a wait ends when the count of played
// frames passes the next multiple of the period, or the queue runs empty. ALSA wakes a
// poll when the free space reaches avail_min, so that is set to the free space at the
// next boundary. Some plugins (PulseAudio's) report the PCM writable whenever there is
// any room: once a poll has woken before the boundary, the PCM is waited on by time
// instead, a sleep until the boundary is due at the stream's rate (at most a period).
int AlsaAudioClient::preparePoll(pollfd* fds, int maxCount, bool* readyNow, int64_t* timeoutUs)
{
    // No descriptors, no time and no ready flag: the PCM adds nothing to the wait, and start()
    // signals the event once that changes.
    if (!m_started || !m_initialized)
        return 0;
    snd_pcm_state_t state = snd_pcm_state(m_pcm);
    // The wait ends at once in these states, so that the caller's next getCurrentPadding() meets
    // the error and can recover.
    if (state == SND_PCM_STATE_XRUN || state == SND_PCM_STATE_SUSPENDED || state == SND_PCM_STATE_DISCONNECTED)
    {
        *readyNow = true;
        return 0;
    }
    if (state != SND_PCM_STATE_RUNNING)
        return 0;
    if (periodPassed())
    {
        *readyNow = true;
        return 0;
    }
    long queued = 0;
    long played = 0;
    if (!queueState(&queued, &played))
    {
        *readyNow = true;
        return 0;
    }
    // With a period of 480, two periods signalled and 1000 frames played, the next boundary is 3 *
    // 480 - 1000 = 440 frames away.
    unsigned long toBoundary = (m_signalledPeriods + 1) * m_periodFrames - static_cast<unsigned long>(played);
    if (m_pollEarly)
    {
        // Positions of such plugins lag and move in steps: once the boundary is due at the
        // stream's rate, the wait ends as if it had been reported.
        if (m_timerArmed)
        {
            m_timerArmed = false;
            // Counted as signalled although the reported position may still lag, so the boundary
            // is not reported a second time when the position catches up.
            ++m_signalledPeriods;
            *readyNow = true;
            return 0;
        }
        // The lower limit of a quarter period prevents a string of very short sleeps. At 48000 Hz,
        // 440 frames give 9166 microseconds; the added one makes up for the rounding down, so the
        // sleep does not end early.
        unsigned long frames = std::clamp(toBoundary, std::max<unsigned long>(m_periodFrames / 4, 1), m_periodFrames);
        *timeoutUs = static_cast<int64_t>(frames) * 1000000 / m_format.samplesPerSec + 1;
        m_timerArmed = true;
        return 0;
    }
    // Free space grows as frames are played. With a buffer of 1920, 1440 queued and 440 to go, 480
    // are free now and 920 will be at the boundary. More than the whole buffer can never be free,
    // hence the cap.
    unsigned long availMin = std::min(m_bufferFrames - static_cast<unsigned long>(queued) + toBoundary, m_bufferFrames);
    if (availMin != m_availMin)
    {
        // If the new threshold cannot be installed, waking now is better than waiting on the old
        // one, which belongs to another boundary.
        if (snd_pcm_sw_params_set_avail_min(m_pcm, m_swParams, availMin) < 0 || snd_pcm_sw_params(m_pcm, m_swParams) < 0)
        {
            *readyNow = true;
            return 0;
        }
        m_availMin = availMin;
    }
    int count = snd_pcm_poll_descriptors(m_pcm, fds, static_cast<unsigned>(maxCount));
    return count < 0 ? 0 : count;
}

bool AlsaAudioClient::pollReady(pollfd* fds, int count)
{
    unsigned short revents = 0;
    // The raw events of the descriptors need not match the PCM's direction, so ALSA translates
    // them. Errors count as ready, which leaves them to the caller's next pass.
    if (snd_pcm_poll_descriptors_revents(m_pcm, fds, static_cast<unsigned>(count), &revents) < 0)
        return true;
    if ((revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
        return true;
    if ((revents & POLLOUT) == 0)
        return false;
    if (periodPassed())
        return true;
    // Writable before the boundary: from the next wait on, preparePoll() sleeps by time instead.
    // Neither stop() nor recover() takes this back.
    m_pollEarly = true;
    return false;
}
