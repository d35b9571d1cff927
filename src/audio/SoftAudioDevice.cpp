/*
 * Brings the mixer core up, takes it down, and keeps the counts and lists that buffers and sources
 * report to. A core starts in three steps: createCore, then a backend or postinit that gives it a
 * format, then finishInit, which copies that format into the device. Both lists hold plain
 * pointers and own nothing, so a source must be off them before it is deleted. While there is no
 * core, createSource returns null and the load and the clock read as zero.
 */
#include "audio/SoftAudioDevice.h"

#include "audio/AudioLoaderTables.h"
#include "audio/ReverbEffect.h"
#include "audio/SoftAudioBuffer.h"
#include "audio/SoftAudioEffectBus.h"
#include "audio/SoftAudioSource.h"
#include "audio/core/Core.h"

#include <algorithm>
#include <mutex>
#include <new>

// The group volumes have no initialiser in the class, so they start at full here. The core stays
// null until one of the init calls.
SoftAudioDevice::SoftAudioDevice()
{
    std::fill(std::begin(m_groupVolume), std::end(m_groupVolume), 1.0f);
    for (uint32_t i = 0; i < kReverbPresetCount; ++i)
        m_reverbPresets[i] = reverbPreset(i);
}

SoftAudioDevice::~SoftAudioDevice()
{
    if (!m_core)
        return;
    // The output thread stops first: the core's own teardown would otherwise stop the
    // voices and check its mutex while that thread may still be mixing, and the effect
    // buses and their reverbs must not go while it mixes them. The teardown then finds the
    // backend gone.
    if (m_core->mBackendCleanupFunc)
        m_core->mBackendCleanupFunc(m_core.get());
    // The buses stop their voices in the core as they go, so they go before it.
    deleteEffectSlots();
    // m_core is declared before the lists and locks and would otherwise be destroyed after them;
    // reset here, it goes while they all still exist.
    m_core.reset();
}

void SoftAudioDevice::createCore()
{
    m_core = std::make_unique<SoLoud::Core>();
    // Needed before any output runs, since finishInit and the output thread both lock it. It is
    // recursive, so a thread that holds it may lock it again.
    m_core->mAudioThreadMutex = std::make_unique<std::recursive_mutex>();
}

void SoftAudioDevice::finishInit()
{
    m_core->setMaxActiveVoiceCount(kMaxActiveVoices);
    // The output thread may already open the endpoint again and set the core up
    // anew (under the audio mutex): both values are read under it too.
    m_core->lockAudioMutex();
    const uint32_t mode = m_core->mSpeakerMode;
    const uint32_t sampleRate = m_core->mSamplerate;
    m_core->unlockAudioMutex();
    // Mono and the range from headphones to 7.1 are kept; any other mode reads as stereo.
    m_speakerMode = mode == SpeakerModeMono || (mode >= SpeakerModeStereoHeadphones && mode <= SpeakerModeSurround71)
                        ? mode
                        : SpeakerModeStereo;
    m_sampleRate = sampleRate;
}

bool SoftAudioDevice::initWithoutOutput(uint32_t sampleRate, uint32_t framesPerMix, uint32_t speakerMode)
{
    createCore();
    // Stands where init has its backend: finishInit reads the rate and speaker mode, so this must
    // come first.
    m_core->postinit(sampleRate, framesPerMix, SoLoud::Core::CLIP_ROUNDOFF, speakerMode);
    finishInit();
    return true;
}

const AudioLoaderEntry* SoftAudioDevice::getLoaderTable()
{
    return kSoftAudioLoaderTable;
}

IAudioBuffer* SoftAudioDevice::createBuffer(const AudioFileInfo& info)
{
    if (info.stream != nullptr)
        m_streamedBuffers.add(1);
    else
        m_staticBuffers.add(1);
    // Counted on before fill, because a buffer that fails is deleted below and its destructor
    // counts it off again.
    SoftAudioBuffer* buffer = new SoftAudioBuffer(this);
    if (!buffer->fill(info))
    {
        delete buffer;
        return nullptr;
    }
    return buffer;
}

// The flag must agree with the choice createBuffer made from info.stream, or one count would drift
// up and the other down.
void SoftAudioDevice::bufferDestroyed(bool streamed)
{
    if (streamed)
        m_streamedBuffers.subtract(1);
    else
        m_staticBuffers.subtract(1);
}

IAudioSource* SoftAudioDevice::createSource(const AudioSourceDesc& desc)
{
    // The cast gives null for a null buffer and for one of another class; neither makes a source
    // or changes the count.
    SoftAudioBuffer* buffer = dynamic_cast<SoftAudioBuffer*>(desc.buffer);
    if (!m_core || buffer == nullptr)
        return nullptr;
    m_sources.add(1);
    return new SoftAudioSource(this, buffer, m_core.get(), desc.positional);
}

void SoftAudioDevice::getVersion(int* major, int* minor)
{
    if (major != nullptr)
        *major = 0;
    if (minor != nullptr)
        *minor = 0;
}

float SoftAudioDevice::getMixLoad()
{
    return m_core ? m_core->mMixLoad.load(std::memory_order_relaxed) : 0.0f;
}

uint64_t SoftAudioDevice::getClock()
{
    return m_core ? m_core->mSampleClock.load(std::memory_order_relaxed) : 0;
}

// At 48000 Hz a clock of 24000 gives 500 ms. The rate is 0 until finishInit, hence the test before
// dividing.
double SoftAudioDevice::clockToMilliseconds(uint64_t clock)
{
    if (m_sampleRate == 0)
        return 0.0;
    return static_cast<double>(clock) / m_sampleRate * 1000.0;
}

uint64_t SoftAudioDevice::millisecondsToClock(double ms)
{
    // Adding 0.5 rounds to the nearest sample: 0.09 ms at 44100 Hz is 3.969 and becomes 4, not 3.
    // A negative ms is not allowed for, as the result is unsigned.
    return static_cast<uint64_t>(m_sampleRate * ms * 0.001 + 0.5);
}

// Duplicates are not checked: a source added twice is counted twice, and one removal takes out one
// entry.
void SoftAudioDevice::addPlayingSource(SoftAudioSource* source)
{
    std::lock_guard<std::mutex> lock(m_playingLock);
    m_playing.push_back(source);
    m_playingSources.add(1);
}

// Fills the gap with the last entry, so order is not kept: removing B from A, B, C, D leaves A, D,
// C. A source that is not listed changes nothing, so a repeated removal does not upset the count.
void SoftAudioDevice::removePlayingSource(SoftAudioSource* source)
{
    std::lock_guard<std::mutex> lock(m_playingLock);
    auto found = std::find(m_playing.begin(), m_playing.end(), source);
    if (found == m_playing.end())
        return;
    *found = m_playing.back();
    m_playing.pop_back();
    m_playingSources.subtract(1);
}

// Appends to what the caller's vector holds. The lock ends with the call, so the caller must see
// to it that the sources outlive its use of them.
void SoftAudioDevice::getPlayingSources(std::vector<IAudioSource*>& sources)
{
    std::lock_guard<std::mutex> lock(m_playingLock);
    sources.insert(sources.end(), m_playing.begin(), m_playing.end());
}

void SoftAudioDevice::addPendingStop(SoftAudioSource* source)
{
    std::lock_guard<std::mutex> lock(m_pendingStopLock);
    m_pendingStops.insert(source);
}

void SoftAudioDevice::removePendingStop(SoftAudioSource* source)
{
    std::lock_guard<std::mutex> lock(m_pendingStopLock);
    m_pendingStops.erase(source);
}

size_t SoftAudioDevice::getPendingStopCount()
{
    std::lock_guard<std::mutex> lock(m_pendingStopLock);
    return m_pendingStops.size();
}

void SoftAudioDevice::setVoiceMetering(int enabled)
{
    if (m_core)
        m_core->mMeteringEnabled.store(enabled != 0, std::memory_order_relaxed);
}
