#include "synthesis/SonovarToolStreamSource.h"

#include "synthesis/EngineSoundMixer.h"
#include "synthesis/StreamDescription.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kNoLoudness = -300.0f;
}

SonovarToolStreamSource::SonovarToolStreamSource(EngineSoundMixer* mixer) : m_mixer(mixer)
{
    m_meter.prepare(44100.0);
}

void SonovarToolStreamSource::start()
{
    m_held.store(true, std::memory_order_release);
    if (m_mixer != nullptr)
        m_mixer->startSources();
}

void SonovarToolStreamSource::stop()
{
    if (m_mixer != nullptr)
        m_mixer->stopSources();
    // Last: the owner may delete the stream as soon as it sees this.
    m_held.store(false, std::memory_order_release);
}

void SonovarToolStreamSource::carryOutRequests()
{
    uint32_t ticket = 0;
    if (m_clearEnded.take(ticket))
    {
        m_ended.store(false, std::memory_order_relaxed);
        m_clearEnded.done(ticket);
    }
    if (m_clearLevel.take(ticket))
    {
        m_levelSumDb.store(0.0f, std::memory_order_relaxed);
        m_levelBlockCount.store(0, std::memory_order_relaxed);
        m_clearLevel.done(ticket);
    }
    if (m_clearMeterBlockCount.take(ticket))
    {
        m_meterBlockCount.store(0, std::memory_order_relaxed);
        m_clearMeterBlockCount.done(ticket);
    }
    if (m_resetMeter.take(ticket))
    {
        m_meter.reset();
        m_resetMeter.done(ticket);
    }
}

uint32_t SonovarToolStreamSource::read(uint32_t bytes, void* buffer, bool* ended)
{
    carryOutRequests();
    // Taken over once per read, so a switch never splits a block.
    const bool metering = m_metering.load(std::memory_order_acquire);
    if (m_mixer == nullptr)
    {
        m_ended.store(true, std::memory_order_release);
        *ended = true;
        return 0;
    }
    const uint32_t n = bytes / sizeof(float);
    float* samples = static_cast<float*>(buffer);
    const uint32_t got = m_mixer->render(n, samples);
    if (metering)
    {
        measureBlockLevel(samples, got);
        m_meter.process(samples, got);
        m_meterBlockCount.store(m_meterBlockCount.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }
    if (got == n)
    {
        m_silenceAfterEnd = 0;
        return bytes - bytes % sizeof(float);
    }
    // Playback is over. The device plays a block it took only over its next mix passes,
    // and the owner stops the voice as soon as it sees the stream ended: so a block of
    // silence follows the last sample before the stream ends, and the sound is heard to
    // its last sample.
    if (m_silenceAfterEnd < kBlockBytes / sizeof(float))
    {
        std::fill(samples + got, samples + n, 0.0f);
        m_silenceAfterEnd += n - got;
        return n * static_cast<uint32_t>(sizeof(float));
    }
    m_ended.store(true, std::memory_order_release);
    *ended = true;
    return got * static_cast<uint32_t>(sizeof(float));
}

void SonovarToolStreamSource::measureBlockLevel(const float* samples, uint32_t n)
{
    if (n == 0)
        return;  // no level: skipped like silence
    double sum = 0.0;
    for (uint32_t i = 0; i < n; ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    const float level = 20.0f * std::log10(std::sqrt(static_cast<float>(sum / n)) * 1.4142135f);
    if (!std::isfinite(level))
        return;
    // Only this thread writes the sums; the GUI reads each as one value.
    m_levelSumDb.store(m_levelSumDb.load(std::memory_order_relaxed) + level, std::memory_order_relaxed);
    m_levelBlockCount.store(m_levelBlockCount.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

void SonovarToolStreamSource::describe(AudioFileInfo& info)
{
    describeStream(info, this, kStreamName);
}

bool SonovarToolStreamSource::isEnded() const
{
    return !m_clearEnded.isPending() && m_ended.load(std::memory_order_acquire);
}

float SonovarToolStreamSource::getLevelSumDb() const
{
    return m_clearLevel.isPending() ? 0.0f : m_levelSumDb.load(std::memory_order_acquire);
}

uint32_t SonovarToolStreamSource::getLevelBlockCount() const
{
    return m_clearLevel.isPending() ? 0 : m_levelBlockCount.load(std::memory_order_acquire);
}

uint32_t SonovarToolStreamSource::getMeterBlockCount() const
{
    return m_clearMeterBlockCount.isPending() ? 0 : m_meterBlockCount.load(std::memory_order_acquire);
}

float SonovarToolStreamSource::getMomentaryLoudness() const
{
    return m_resetMeter.isPending() ? kNoLoudness : m_meter.momentaryLoudness.load(std::memory_order_relaxed);
}

float SonovarToolStreamSource::getMaxMomentaryLoudness() const
{
    return m_resetMeter.isPending() ? kNoLoudness : m_meter.maxMomentaryLoudness.load(std::memory_order_relaxed);
}

float SonovarToolStreamSource::getIntegratedLoudness() const
{
    return m_resetMeter.isPending() ? kNoLoudness : m_meter.integratedLoudness.load(std::memory_order_relaxed);
}
