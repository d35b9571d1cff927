/*
 * Turns a group of sounds into one voice: a bus is itself a source, and when its instance is asked
 * for audio it calls back into the core to mix the voices that carry its handle. Bus and instance
 * point at each other, and that link is cut when the instance dies or is replaced. A sound can
 * start on the bus only after the bus's own voice sits in a slot of the core, because its handle
 * is looked up there.
 */
#include "audio/core/Bus.h"

#include "audio/core/Core.h"
#include "audio/core/Filter.h"

#include <algorithm>
#include <cstring>

namespace SoLoud
{
namespace
{
// Frames mixed per call of the core: the voices' working area holds this many per channel.
constexpr unsigned int kBusFrames = SAMPLE_GRANULARITY;
}

BusInstance::BusInstance(Bus* aParent) : mParent(aParent)
{
    mFlags |= PROTECTED | INAUDIBLE_TICK;
    mScratch.init(static_cast<size_t>(kBusFrames) * MAX_CHANNELS);
}

BusInstance::~BusInstance()
{
    // An instance that has already been replaced must not clear the link to its successor.
    if (mParent->mInstance == this)
    {
        mParent->mInstance = nullptr;
        mParent->mChannelHandle = 0;
    }
}

unsigned int BusInstance::getAudio(float* aBuffer, unsigned int aSamplesToRead, unsigned int aBufferSize)
{
    Core* core = mParent->mSoloud;
    // Silence still counts as delivered frames, so the voice does not look as if it had run out.
    if (!core || !mScratch.mData)
    {
        for (unsigned int c = 0; c < mChannels; ++c)
            std::memset(aBuffer + static_cast<size_t>(c) * aBufferSize, 0, aSamplesToRead * sizeof(float));
        return aSamplesToRead;
    }
    // Same layout as Core::getHandleFromVoice: play index 3 in slot 4 gives 3 * 4096 + 5 = 12293.
    const handle self = (mPlayIndex << 12) | (mVoiceIndex + 1);
    for (unsigned int done = 0; done < aSamplesToRead;)
    {
        // Longer requests are split because mScratch holds kBusFrames per channel. The planes stay
        // aBufferSize apart, so adding done to aBuffer advances every channel alike.
        const unsigned int frames = std::min(kBusFrames, aSamplesToRead - done);
        core->mixBus(aBuffer + done, frames, aBufferSize, mScratch.mData, self, mSamplerate, mChannels, false);
        done += frames;
    }
    return aSamplesToRead;
}

bool BusInstance::hasEnded()
{
    return false;
}

Bus::Bus()
{
    mChannels = 2;
}

Bus::~Bus()
{
    // Here rather than in the base, while the bus is still whole for its instance.
    if (mSoloud)
        mSoloud->stopAudioSource(*this);
}

void Bus::setFilter(unsigned int aFilterId, Filter* aFilter)
{
    if (aFilterId >= FILTERS_PER_STREAM)
        return;
    AudioSource::setFilter(aFilterId, aFilter);
    if (!mSoloud)
        return;
    // The output thread may be running the old filter instance, so it is deleted and replaced
    // under the mutex.
    mSoloud->lockAudioMutex();
    if (mInstance)
    {
        delete mInstance->mFilter[aFilterId];
        mInstance->mFilter[aFilterId] = aFilter ? aFilter->createInstance() : nullptr;
    }
    mSoloud->unlockAudioMutex();
}

AudioSourceInstance* Bus::createInstance()
{
    return replaceInstance(new BusInstance(this));
}

BusInstance* Bus::replaceInstance(BusInstance* aInstance)
{
    if (mSoloud)
    {
        // The old voice must be found before mInstance changes, since the lookup compares against
        // that pointer. The mutex is free again by then, as stop takes it itself.
        const handle previous = findBusHandle();
        if (previous)
            mSoloud->stop(previous);
    }
    mChannelHandle = 0;
    mInstance = aInstance;
    return mInstance;
}

handle Bus::findBusHandle()
{
    if (!mSoloud)
        return 0;
    mSoloud->lockAudioMutex();
    // The handle is searched for once and then cached; it stays 0 while the instance is in no slot
    // yet.
    if (mChannelHandle == 0 && mInstance)
    {
        for (unsigned int i = 0; i < mSoloud->mHighestVoice; ++i)
        {
            if (mSoloud->mVoice[i] == mInstance)
            {
                mChannelHandle = mSoloud->getHandleFromVoice(i);
                break;
            }
        }
    }
    const handle found = mChannelHandle;
    mSoloud->unlockAudioMutex();
    return found;
}

handle Bus::play(AudioSource& aSound, float aVolume, float aRelativeSpeed, bool aPaused)
{
    const handle bus = findBusHandle();
    if (!bus)
        return 0;
    return mSoloud->play(aSound, aVolume, 0.0f, aRelativeSpeed, aPaused, bus);
}

handle Bus::play3d(AudioSource& aSound, float aPosX, float aPosY, float aPosZ, float aVelX, float aVelY, float aVelZ,
                   float aVolume, float aRelativeSpeed)
{
    const handle bus = findBusHandle();
    if (!bus)
        return 0;
    return mSoloud->play3d(aSound, aPosX, aPosY, aPosZ, aVelX, aVelY, aVelZ, aVolume, aRelativeSpeed, bus);
}
}
