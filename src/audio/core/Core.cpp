/*
 * Sets the core up and tears it down, guards it with the audio mutex, translates between handles
 * and voice slots, and fills the gain tables for changing channel counts. The tables are built
 * once in the constructor, while postinit sizes the buffers for the output and
 * setMaxActiveVoiceCount renews only the resample blocks. Voices hold raw pointers into those
 * blocks, so a reallocation has to take the pointers away first. The lock functions work with or
 * without a mutex object, because a separate flag records whether the core is entered.
 */
#include "audio/core/Core.h"

#include "audio/core/CoreCheck.h"
#include "audio/core/Filter.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace SoLoud
{
namespace
{
constexpr unsigned int kMinScratchSize = 4096;

// Adds 3 and clears the two low bits: 441 becomes 444, while 512 stays 512.
unsigned int roundUpToFour(unsigned int value)
{
    return (value + 3) & ~3u;
}

// Index of a channel count in the expansion table, or -1.
int channelCountIndex(unsigned int aChannels)
{
    switch (aChannels)
    {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 6: return 3;
    case 8: return 4;
    default: return -1;
    }
}
}

Core::Core() : mVoiceLoudness(new VoiceLoudnessSlot[VOICE_COUNT])
{
    std::memset(mMeasuredLastBlock, 1, sizeof(mMeasuredLastBlock));
    std::memset(mMeasureThisBlock, 1, sizeof(mMeasureThisBlock));
    buildChannelMatrices();
}

Core::~Core()
{
    // Voices are stopped under the mutex because the output thread may still be mixing. It is
    // released before deinit, as that thread may need it to finish while the backend waits for it.
    lockAudioMutex();
    for (unsigned int i = 0; i < mHighestVoice; ++i)
    {
        if (mVoice[i])
            stopVoice(i);
    }
    unlockAudioMutex();
    deinit();
    // The filter instances go last: until deinit has stopped the output thread, a mix could still
    // use them.
    for (FilterInstance*& instance : mFilterInstance)
    {
        delete instance;
        instance = nullptr;
    }
}

void Core::postinit(unsigned int aSamplerate, unsigned int aBufferSize, unsigned int aFlags,
                    unsigned int aSpeakerMode)
{
    mGlobalVolume = 1.0f;
    mSpeakerMode = aSpeakerMode;
    switch (aSpeakerMode)
    {
    case SPEAKERS_MONO: mChannels = 1; break;
    case SPEAKERS_QUAD: mChannels = 4; break;
    case SPEAKERS_5_1: mChannels = 6; break;
    case SPEAKERS_7_1: mChannels = 8; break;
    // Stereo, headphones and any unknown mode give two output channels.
    default: mChannels = 2; break;
    }
    mSamplerate = aSamplerate;
    mBufferSize = aBufferSize;
    // Small outputs still get the minimum: a buffer of 480 frames leads to 4096, one of 5001 to
    // 5004.
    mScratchSize = std::max(roundUpToFour(aBufferSize), kMinScratchSize);
    mScratchNeeded = mScratchSize;
    growScratch(mScratchSize);
    allocateLevelBlocks(std::max(roundUpToFour(aBufferSize), SAMPLE_GRANULARITY));
    mSeekScratch.init(SAMPLE_GRANULARITY * MAX_CHANNELS);
    setSpeakerPositions();
    allocateResampleBuffers();
    mFlags = aFlags;
    mPostClipScaler = 0.95f;
    mapResampleBuffers();
}

void Core::deinit()
{
    // The output thread may hold the mutex until the backend has stopped it.
    if (mBackendCleanupFunc)
        mBackendCleanupFunc(this);
    // A mutex must not be destroyed while held. Once it is gone, locking and unlocking only keep
    // the flag.
    SOLOUD_CHECK(!mInsideAudioThreadMutex);
    mAudioThreadMutex.reset();
}

void Core::lockAudioMutex()
{
    // The flag is tested after the lock is taken, since before that another thread may rightly
    // have it set.
    if (mAudioThreadMutex)
        mAudioThreadMutex->lock();
    SOLOUD_CHECK(!mInsideAudioThreadMutex);
    mInsideAudioThreadMutex = true;
}

void Core::unlockAudioMutex()
{
    SOLOUD_CHECK(mInsideAudioThreadMutex);
    // Cleared before the release; otherwise the next thread could enter and find the flag still
    // set.
    mInsideAudioThreadMutex = false;
    if (mAudioThreadMutex)
        mAudioThreadMutex->unlock();
}

result Core::setMaxActiveVoiceCount(unsigned int aVoiceCount)
{
    if (aVoiceCount == 0 || aVoiceCount >= VOICE_COUNT)
        return INVALID_PARAMETER;
    // Held across the whole change, so that no mix reads resample blocks while they are being
    // replaced.
    lockAudioMutex();
    mMaxActiveVoices = aVoiceCount;
    const result allocated = allocateResampleBuffers();
    // The active voices were chosen under the old limit, so the choice has to be made again.
    mActiveVoiceDirty = true;
    unlockAudioMutex();
    return allocated;
}

// Two blocks per active voice; every voice gives up the blocks it had, and the next mix
// hands out the new ones.
result Core::allocateResampleBuffers()
{
    // The pointers lead into the storage that init replaces below, so no voice may keep them.
    for (AudioSourceInstance* voice : mVoice)
    {
        if (voice)
            voice->mResampleData[0] = voice->mResampleData[1] = nullptr;
    }
    // One owner entry stands for a pair of blocks: 16 active voices have 16 owners and 32 blocks.
    mResampleDataOwner.assign(mMaxActiveVoices, nullptr);
    return mResampleData.init(static_cast<size_t>(mMaxActiveVoices) * 2 * SAMPLE_GRANULARITY * MAX_CHANNELS);
}

// One mono block of aFrames per slot, so metering never allocates while mixing.
void Core::allocateLevelBlocks(unsigned int aFrames)
{
    // A failed allocation is treated as zero frames, which leaves every slot with a null block
    // instead of a pointer into missing memory.
    if (mLevelBlocks.init(static_cast<size_t>(aFrames) * VOICE_COUNT) != SO_NO_ERROR)
        aFrames = 0;
    mLevelBlockFrames = aFrames;
    for (unsigned int i = 0; i < VOICE_COUNT; ++i)
    {
        // Slot i starts i blocks in: with 1024 frames per block, slot 3 begins at float 3072. The
        // stored length is reset as the earlier contents no longer count.
        mVoiceLoudness[i].mBlock = aFrames ? mLevelBlocks.mData + static_cast<size_t>(i) * aFrames : nullptr;
        mVoiceLoudness[i].mBlockLength = 0;
    }
}

// The scratch takes the voices' channels and an extra mono plane; the output scratch the
// output channels.
void Core::growScratch(unsigned int aScratchSize)
{
    mScratchSize = aScratchSize;
    mScratch.init(static_cast<size_t>(aScratchSize) * (MAX_CHANNELS + 1));
    mOutputScratch.init(static_cast<size_t>(aScratchSize) * MAX_CHANNELS);
}

int Core::voiceOfHandle(handle aVoiceHandle) const
{
    // Zero is free to mean "no voice" because handles store the slot plus one. Group handles are
    // turned away here; forEachVoice resolves their members one by one.
    if (aVoiceHandle == 0 || aVoiceHandle >= VOICE_GROUP_HANDLE)
        return -1;
    // If the low 12 bits are 0, the subtraction wraps to a huge unsigned value, which the range
    // test then rejects.
    const unsigned int slot = (aVoiceHandle & 0xfff) - 1;
    if (slot >= VOICE_COUNT || !mVoice[slot])
        return -1;
    // A slot is reused by later voices, so the play index tells whether the handle still means the
    // present one. Only 20 bits are compared, because the shift by 12 in the handle drops the
    // higher ones.
    if ((mVoice[slot]->mPlayIndex & 0xfffff) != (aVoiceHandle >> 12))
        return -1;
    return static_cast<int>(slot);
}

handle Core::getHandleFromVoice(unsigned int aVoice) const
{
    if (aVoice >= VOICE_COUNT || !mVoice[aVoice])
        return 0;
    // Play index 7 in slot 0 gives 7 * 4096 + 1 = 28673; voiceOfHandle takes this apart again.
    return (mVoice[aVoice]->mPlayIndex << 12) | (aVoice + 1);
}

const float (*Core::channelMatrix(unsigned int aSourceChannels, unsigned int aOutputChannels) const)[MAX_CHANNELS]
{
    const int source = channelCountIndex(aSourceChannels);
    const int output = channelCountIndex(aOutputChannels);
    // Channel counts outside the table, such as 3 or 5, yield null, so callers have to test the
    // result. Otherwise each row of the matrix is an output channel and each column a source
    // channel.
    if (source < 0 || output < 0)
        return nullptr;
    return mChannelMatrix[source][output];
}

// Channel order: front left, front right, then centre, subwoofer, and back (5.1) or side
// and back (7.1). Quadraphonic: front left, front right, back left, back right.
void Core::buildChannelMatrices()
{
    // Must keep the order used by channelCountIndex, or the gains set below would land in the
    // matrix of another pair.
    const unsigned int counts[5] = {1, 2, 4, 6, 8};
    for (int s = 0; s < 5; ++s)
    {
        for (int o = 0; o < 5; ++o)
        {
            float(&m)[MAX_CHANNELS][MAX_CHANNELS] = mChannelMatrix[s][o];
            const unsigned int sources = counts[s];
            const unsigned int outputs = counts[o];
            if (sources == 1)
            {
                // A mono source reaches every output channel at full gain.
                for (unsigned int c = 0; c < outputs; ++c)
                    m[c][0] = 1.0f;
            }
            else if (outputs == 1)
            {
                // Mixing down to mono adds the channels without scaling, so two channels at 0.8
                // sum to 1.6.
                for (unsigned int c = 0; c < sources; ++c)
                    m[0][c] = 1.0f;
            }
            else if (sources == outputs)
            {
                // Equal counts pass each channel straight through. The pairs not covered by these
                // three cases stay zero until the calls below fill them.
                for (unsigned int c = 0; c < sources; ++c)
                    m[c][c] = 1.0f;
            }
        }
    }
    // Gains of output channel `o` from source channels: {source, gain} pairs.
    struct Term
    {
        int source;
        float gain;
    };
    // Writes one output row; sources that are not listed keep gain 0. The first call makes stereo
    // left half of front left plus half of back left, so samples of 0.8 and 0.4 give 0.6. Both
    // counts must be in the table, as a -1 index is not caught here.
    auto set = [this](unsigned int sources, unsigned int outputs, unsigned int o, std::initializer_list<Term> terms) {
        float(&m)[MAX_CHANNELS][MAX_CHANNELS] =
            mChannelMatrix[channelCountIndex(sources)][channelCountIndex(outputs)];
        for (const Term& term : terms)
            m[o][term.source] = term.gain;
    };
    // To stereo.
    set(4, 2, 0, {{0, 0.5f}, {2, 0.5f}});
    set(4, 2, 1, {{1, 0.5f}, {3, 0.5f}});
    set(6, 2, 0, {{0, 0.3f}, {2, 0.3f}, {3, 0.3f}, {4, 0.3f}});
    set(6, 2, 1, {{1, 0.3f}, {2, 0.3f}, {3, 0.3f}, {5, 0.3f}});
    set(8, 2, 0, {{0, 0.2f}, {2, 0.2f}, {3, 0.2f}, {4, 0.2f}, {6, 0.2f}});
    set(8, 2, 1, {{1, 0.2f}, {2, 0.2f}, {3, 0.2f}, {5, 0.2f}, {7, 0.2f}});
    // To quadraphonic.
    set(2, 4, 0, {{0, 1.0f}});
    set(2, 4, 1, {{1, 1.0f}});
    set(2, 4, 2, {{0, 1.0f}});
    set(2, 4, 3, {{1, 1.0f}});
    set(6, 4, 0, {{0, 1.0f}, {2, 0.7f}, {3, 0.7f}});
    set(6, 4, 1, {{1, 1.0f}, {2, 0.7f}, {3, 0.7f}});
    set(6, 4, 2, {{4, 1.0f}});
    set(6, 4, 3, {{5, 1.0f}});
    set(8, 4, 0, {{0, 1.0f}, {2, 0.7f}, {3, 0.7f}});
    set(8, 4, 1, {{1, 1.0f}, {2, 0.7f}, {3, 0.7f}});
    set(8, 4, 2, {{4, 0.5f}, {6, 0.5f}});
    set(8, 4, 3, {{5, 0.5f}, {7, 0.5f}});
    // To 5.1.
    set(2, 6, 0, {{0, 1.0f}});
    set(2, 6, 1, {{1, 1.0f}});
    set(2, 6, 2, {{0, 0.5f}, {1, 0.5f}});
    set(2, 6, 3, {{0, 0.5f}, {1, 0.5f}});
    set(2, 6, 4, {{0, 1.0f}});
    set(2, 6, 5, {{1, 1.0f}});
    set(4, 6, 0, {{0, 1.0f}});
    set(4, 6, 1, {{1, 1.0f}});
    set(4, 6, 2, {{0, 0.5f}, {1, 0.5f}});
    set(4, 6, 3, {{0, 0.25f}, {1, 0.25f}, {2, 0.25f}, {3, 0.25f}});
    set(4, 6, 4, {{2, 1.0f}});
    set(4, 6, 5, {{3, 1.0f}});
    set(8, 6, 0, {{0, 1.0f}});
    set(8, 6, 1, {{1, 1.0f}});
    set(8, 6, 2, {{2, 1.0f}});
    set(8, 6, 3, {{3, 1.0f}});
    set(8, 6, 4, {{4, 0.5f}, {6, 0.5f}});
    set(8, 6, 5, {{5, 0.5f}, {7, 0.5f}});
    // To 7.1.
    set(2, 8, 0, {{0, 1.0f}});
    set(2, 8, 1, {{1, 1.0f}});
    set(2, 8, 2, {{0, 0.5f}, {1, 0.5f}});
    set(2, 8, 3, {{0, 0.5f}, {1, 0.5f}});
    set(2, 8, 4, {{0, 1.0f}});
    set(2, 8, 5, {{1, 1.0f}});
    set(2, 8, 6, {{0, 1.0f}});
    set(2, 8, 7, {{1, 1.0f}});
    set(4, 8, 0, {{0, 1.0f}});
    set(4, 8, 1, {{1, 1.0f}});
    set(4, 8, 2, {{0, 0.5f}, {1, 0.5f}});
    set(4, 8, 3, {{0, 0.25f}, {1, 0.25f}, {2, 0.25f}, {3, 0.25f}});
    set(4, 8, 4, {{0, 0.5f}, {2, 0.5f}});
    set(4, 8, 5, {{1, 0.5f}, {3, 0.5f}});
    set(4, 8, 6, {{2, 1.0f}});
    set(4, 8, 7, {{3, 1.0f}});
    set(6, 8, 0, {{0, 1.0f}});
    set(6, 8, 1, {{1, 1.0f}});
    set(6, 8, 2, {{2, 1.0f}});
    set(6, 8, 3, {{3, 1.0f}});
    set(6, 8, 4, {{0, 0.5f}, {4, 0.5f}});
    set(6, 8, 5, {{1, 0.5f}, {5, 0.5f}});
    set(6, 8, 6, {{4, 1.0f}});
    set(6, 8, 7, {{5, 1.0f}});
}
}
