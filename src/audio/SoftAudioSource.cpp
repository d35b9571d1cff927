/*
 * Runs a source's voice from start to end, including chained starts, pauses and fade-outs. play
 * sets up a new voice under the audio mutex, lists the source and then lets the voice run; stop
 * ends it at once or schedules its end and keeps the handle of the fading voice. The voice handle
 * and the playing flag are shared with the output thread. They are cleared by atomic exchanges, so
 * when a voice ends during a call from the GUI thread, only one side takes the source off the
 * list.
 */
#include "audio/SoftAudioSource.h"

#include "audio/SoftAudioBuffer.h"
#include "audio/SoftAudioDevice.h"
#include "audio/SoftAudioEffectBus.h"
#include "audio/SoftAudioVoice.h"
#include "audio/core/Core.h"

#include <cmath>

// Sets the wet value right after creation, so a new voice starts with what updateFilter last
// decided.
SoLoud::FilterInstance* SoftAudioSource::BiquadResonantFilterWithDefaultWet::createInstance()
{
    SoLoud::FilterInstance* instance = SoLoud::BiquadResonantFilter::createInstance();
    instance->setFilterParameter(WET, mDefaultWet);
    return instance;
}

SoftAudioSource::SoftAudioSource(SoftAudioDevice* device, SoftAudioBuffer* buffer, SoLoud::Core* core,
                                 bool positional)
    : m_core(core), m_device(device), m_buffer(buffer), m_positional(positional)
{
    m3dMinDistance = 1.0f;
    m3dMaxDistance = 10.0f;
    m3dAttenuationRolloff = 1.5f;
    m3dDopplerFactor = 0.01f;
    m3dAttenuationModel = SoLoud::Core::FADED_EXPONENTIAL_DISTANCE;

    // The filter stays attached even at wet 0, so each voice has an instance in filter slot 0 that
    // applyFilterToVoiceLocked can change while it plays.
    m_filter.setParams(static_cast<float>(device->getSampleRate()), 5000.0f, 2.0f);
    m_filter.mDefaultWet = 0.0f;
    SoLoud::AudioSource::setFilter(0, &m_filter);

    mBaseSamplerate = static_cast<float>(buffer->getSampleRate());
    mChannels = buffer->getChannels();
    // An inaudible voice is ended rather than kept, which is why play must cope with a voice that
    // is already gone. Distance does not delay the start.
    mFlags |= INAUDIBLE_KILL;
    mFlags &= ~static_cast<unsigned int>(DISTANCE_DELAY);
}

SoftAudioSource::~SoftAudioSource()
{
    // The output thread may be mixing a voice of this source: it goes before anything
    // the voice reaches (the filter, the lists).
    m_core->stopAudioSource(*this);
    // Does nothing when the voice's end has already taken the source off the list.
    leavePlayingList();
    m_device->removePendingStop(this);
    m_device->sourceDestroyed();
}

SoLoud::AudioSourceInstance* SoftAudioSource::createInstance()
{
    // Without a reader there is no voice, and play then finds no slot for its handle.
    ISoftAudioReader* reader = m_buffer->createReader();
    if (reader == nullptr)
        return nullptr;
    return new SoftAudioVoice(this, reader);
}

// Turns a handle into its mixer slot, or -1 when that voice no longer exists. The low 12 bits hold
// the slot plus one: 12293 gives 5, so slot 4.
int SoftAudioSource::slotOf(SoLoud::handle voiceHandle) const
{
    if (voiceHandle == 0 || voiceHandle >= SoLoud::VOICE_GROUP_HANDLE)
        return -1;
    // Low bits of 0 wrap round to a huge number, which the range test below rejects. Comparing the
    // whole handle then tells this voice from a later one in the same slot.
    const unsigned int slot = (voiceHandle & 0xfff) - 1;
    if (slot >= SoLoud::VOICE_COUNT || m_core->getHandleFromVoice(slot) != voiceHandle)
        return -1;
    return static_cast<int>(slot);
}

SoftAudioVoice* SoftAudioSource::voiceOf(SoLoud::handle voiceHandle) const
{
    const int slot = slotOf(voiceHandle);
    return slot >= 0 ? static_cast<SoftAudioVoice*>(m_core->mVoice[slot]) : nullptr;
}

float SoftAudioSource::groupVolume() const
{
    return m_device->groupVolumeOf(m_group);
}

void SoftAudioSource::enterPlayingList()
{
    // Only the call that turns the flag from 0 to 1 adds the source, so resuming twice does not
    // list it twice.
    if (m_playingFlag.exchange(1, std::memory_order_acq_rel) == 0)
        m_device->addPlayingSource(this);
}

void SoftAudioSource::leavePlayingList()
{
    if (m_playingFlag.exchange(0, std::memory_order_acq_rel) == 1)
        m_device->removePlayingSource(this);
}

void SoftAudioSource::voiceEnded(SoLoud::handle voiceHandle)
{
    // A fading voice is no longer the source's voice: only the current one frees it.
    SoLoud::handle expected = voiceHandle;
    if (m_voiceHandle.compare_exchange_strong(expected, 0, std::memory_order_acq_rel))
        leavePlayingList();
}

void SoftAudioSource::play(float volume, float pitch, uint32_t playCount, float startOffsetMs, float delayMs,
                           IAudioSource* startAfter)
{
    m_core->stopAudioSource(*this);

    SoftAudioEffectBus* bus = m_device->effectBusFor(m_effectSlot, m_group);
    mPlayLimit = playCount;
    m_volume = volume;
    // m_volume keeps the source's own part, so the level can be worked out again when the group's
    // volume changes: 0.5 for the group and 0.8 here give 0.4.
    const float level = groupVolume() * volume;

    // The voice starts paused (on the effect slot's bus when there is one); it runs once
    // everything below is in place.
    SoLoud::handle voiceHandle;
    if (m_positional && bus != nullptr)
        voiceHandle = bus->play3d(*this, m_position[0], m_position[1], m_position[2], m_velocity[0], m_velocity[1],
                                  m_velocity[2], level, pitch);
    else if (m_positional)
        voiceHandle = m_core->play3d(*this, m_position[0], m_position[1], m_position[2], m_velocity[0],
                                     m_velocity[1], m_velocity[2], level, pitch);
    else if (bus != nullptr)
        voiceHandle = bus->play(*this, level, pitch, true);
    else
        voiceHandle = m_core->play(*this, level, 0.0f, pitch, true);
    // Stored before applyFilter, which reads it to reach the voice; voiceEnded compares against it
    // too.
    m_voiceHandle.store(voiceHandle, std::memory_order_release);
    applyFilter();

    m_core->lockAudioMutex();
    const int slot = slotOf(voiceHandle);
    if (slot < 0)
    {
        // No voice (nothing to play, or it was inaudible at once).
        SoLoud::handle expected = voiceHandle;
        m_voiceHandle.compare_exchange_strong(expected, 0, std::memory_order_acq_rel);
        m_core->unlockAudioMutex();
        return;
    }
    SoftAudioVoice* voice = static_cast<SoftAudioVoice*>(m_core->mVoice[slot]);
    if (startOffsetMs > 0.0f)
        voice->getReader().seek(startOffsetMs / 1000.0f);
    const double outputRate = m_core->mSamplerate;
    // Counted in output frames: 250 ms at 48000 Hz are 12000.
    double delay = delayMs > 0.0f ? delayMs * 0.001 * outputRate : 0.0;
    // Null for no predecessor or one of another kind, and the voice then starts without waiting.
    // The source can't wait for itself: its earlier voice was stopped above.
    SoftAudioSource* after = dynamic_cast<SoftAudioSource*>(startAfter);
    SoftAudioVoice* previous = after != nullptr && after != this ? after->voiceOf(after->getVoiceHandle()) : nullptr;
    // The rate is a divisor below. With 22050 frames left at 44100 Hz and an output of 48000 Hz,
    // the wait grows by 24000 frames.
    if (previous != nullptr && previous->mSamplerate > 0.0f)
    {
        // What the previous voice still has to read, in output frames, plus what it has
        // read ahead into the core's current block but not yet played, plus its delay.
        delay += previous->getInfo(2) / previous->mSamplerate * outputRate + previous->mLeftoverSamples +
                 previous->mDelaySamples;
    }
    voice->mDelaySamples += static_cast<unsigned int>(std::lround(delay));
    // Listed before the voice runs: a voice that ends in its first pass leaves the list again.
    enterPlayingList();
    m_core->setVoicePause(static_cast<unsigned int>(slot), false);
    m_core->unlockAudioMutex();
}

// Ends the voice now, or after the delay and fade. Either way the handle is cleared at once, so
// the source counts as stopped while the old voice is still heard.
void SoftAudioSource::stop(float delayMs, float fadeOutMs)
{
    const SoLoud::handle voiceHandle = m_voiceHandle.load(std::memory_order_acquire);
    if (voiceHandle == 0)
        return;
    if (delayMs > 0.0f || fadeOutMs > 0.0f)
    {
        const float delay = delayMs > 0.0f ? delayMs : 0.0f;
        const float fade = fadeOutMs > 0.0f ? fadeOutMs : 0.0f;
        const double seconds = (delay + fade) / 1000.0;
        m_core->lockAudioMutex();
        if (SoftAudioVoice* voice = voiceOf(voiceHandle))
        {
            // Ends the voice after the delay and fade together, measured on its own stream time.
            // With a delay alone, the volume stays as it is until then.
            voice->mStopScheduler.set(1.0f, 0.0f, seconds, voice->mStreamTime);
            if (fade > 0.0f)
            {
                // Holds the volume for the delay, then falls linearly to 0 over the fade.
                const float current = voice->mSetVolume;
                // The line starts above the current volume and is capped there. For volume 0.8, a
                // delay of 1000 ms and a fade of 500 ms it falls from 2.4 to 0 in 1.5 s and passes
                // 0.8 after exactly 1 s.
                voice->mVolumeFader.setWithLimit(current * (delay + fade) / fade, 0.0f, current, seconds,
                                                 voice->mStreamTime);
            }
            // Keeps the fading voice within reach of group changes after the current handle is
            // cleared, until finishStopLocked drops it.
            m_stoppingHandle = voiceHandle;
            m_device->addPendingStop(this);
        }
        m_core->unlockAudioMutex();
    }
    else
    {
        m_core->stop(voiceHandle);
    }
    SoLoud::handle expected = voiceHandle;
    // Fails harmlessly when the voice has ended meanwhile and voiceEnded has cleared the handle.
    m_voiceHandle.compare_exchange_strong(expected, 0, std::memory_order_acq_rel);
    leavePlayingList();
}

// The handle is kept, so resume finds the voice and the setters still reach it, but isPlaying
// turns false.
void SoftAudioSource::pause()
{
    const SoLoud::handle voiceHandle = getVoiceHandle();
    if (voiceHandle == 0)
        return;
    m_core->setPause(voiceHandle, true);
    leavePlayingList();
}

void SoftAudioSource::resume()
{
    const SoLoud::handle voiceHandle = getVoiceHandle();
    if (voiceHandle == 0)
        return;
    const float level = groupVolume() * m_volume;
    m_core->lockAudioMutex();
    // Looked up under the lock, as the voice may have ended since the handle was read; then
    // nothing is resumed.
    const int slot = slotOf(voiceHandle);
    if (slot >= 0)
    {
        const unsigned int voice = static_cast<unsigned int>(slot);
        // A fader left running would overwrite the level set next.
        m_core->mVoice[voice]->mVolumeFader.mActive = 0;
        m_core->setVoiceVolume(voice, level);
        // As in play: listed before the voice can end.
        enterPlayingList();
        m_core->setVoicePause(voice, false);
    }
    m_core->unlockAudioMutex();
}

// Also true when no voice was fading. slotOf recognises a finished one even if its slot has been
// reused.
bool SoftAudioSource::finishStopLocked()
{
    if (m_stoppingHandle != 0 && slotOf(m_stoppingHandle) >= 0)
        return false;
    m_stoppingHandle = 0;
    return true;
}

// Negative values give 0 as well, so the result can't wrap round in the unsigned type.
uint64_t SoftAudioSource::infoFrames(unsigned int key)
{
    const SoLoud::handle voiceHandle = getVoiceHandle();
    if (voiceHandle == 0)
        return 0;
    const float value = m_core->getInfo(voiceHandle, key);
    return value > 0.0f ? static_cast<uint64_t>(std::llround(value)) : 0;
}

uint64_t SoftAudioSource::getPosition()
{
    return infoFrames(0);
}

uint64_t SoftAudioSource::getRemaining()
{
    return infoFrames(1);
}

uint64_t SoftAudioSource::getPendingDelay()
{
    return infoFrames(3);
}
