/*
 * Turns elapsed clock ticks into playback progress in place of a real output. init sets the first
 * time mark; each update measures the milliseconds since the last mark and hands them to every
 * listed source. createSource puts a source on the list, and the source takes itself off again
 * through removeSource when it is destroyed. The list holds plain pointers and does not own them.
 */
#include "audio/NullAudioDevice.h"

#include "audio/AudioLoaderTables.h"
#include "audio/NullAudioBuffer.h"
#include "audio/NullAudioSource.h"
#include "base/Logger.h"
#include "platform/PerformanceCounter.h"

#include <algorithm>

NullAudioDevice::NullAudioDevice(PerformanceCounter* counter)
    : m_counter(counter != nullptr ? *counter : steadyPerformanceCounter()),
      m_ticksPerMillisecond(static_cast<double>(m_counter.frequency()) * 0.001)
{
    Logger::instance()->log("Sound System\n");
    Logger::instance()->log("  Driver: NULL\n");
}

bool NullAudioDevice::init(const AudioDeviceSettings&)
{
    // Without this mark the first update would count all ticks since zero as elapsed time.
    m_lastTick = m_counter.now();
    return true;
}

const AudioLoaderEntry* NullAudioDevice::getLoaderTable()
{
    return kNullAudioLoaderTable;
}

IAudioBuffer* NullAudioDevice::createBuffer(const AudioFileInfo& info)
{
    if (info.stream != nullptr)
        return new NullAudioStreamedBuffer(info);
    return new NullAudioBuffer(info);
}

IAudioSource* NullAudioDevice::createSource(const AudioSourceDesc& desc)
{
    // The cast gives null for a null buffer as well as for one of another device's class, so both
    // end without a source.
    const NullAudioBuffer* buffer = dynamic_cast<const NullAudioBuffer*>(desc.buffer);
    if (buffer == nullptr)
        return nullptr;
    NullAudioSource* source;
    if (buffer->isStreamed())
        source = new NullAudioStreamedSource(this, static_cast<const NullAudioStreamedBuffer&>(*buffer));
    else
        source = new NullAudioSource(this, *buffer);
    m_sources.push_back(source);
    return source;
}

void NullAudioDevice::removeSource(NullAudioSource* source)
{
    m_sources.erase(std::remove(m_sources.begin(), m_sources.end(), source), m_sources.end());
}

void NullAudioDevice::getVersion(int* major, int* minor)
{
    if (major != nullptr)
        *major = 0;
    if (minor != nullptr)
        *minor = 0;
}

void NullAudioDevice::update()
{
    // The time spent pulling the streams below belongs to the next update: the new
    // mark is the reading taken before the loop, so no time is lost between updates.
    const uint64_t now = m_counter.now();
    const float elapsed = static_cast<float>(ticksToMilliseconds(now - m_lastTick));
    // Sources must not be created or destroyed from inside advance, as that would change the list
    // while it is being walked.
    for (NullAudioSource* source : m_sources)
        source->advance(elapsed);
    m_lastTick = now;
}

double NullAudioDevice::ticksToMilliseconds(uint64_t ticks) const
{
    return static_cast<double>(ticks) / m_ticksPerMillisecond;
}

uint64_t NullAudioDevice::millisecondsToClock(double ms)
{
    // Adding 0.5 before the cut rounds to the nearest tick: 2.7 ticks become 3.
    return static_cast<uint64_t>(ms * m_ticksPerMillisecond + 0.5);
}
