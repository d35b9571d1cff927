/*
 * Produces one block of output. mix advances clocks, faders and schedulers, refreshes the list of
 * active voices, mixes bus 0 and runs the global filters, all under the audio mutex; clipping and
 * visualization follow after its release. calcActiveVoices picks the voices and hands them
 * resample blocks, and mixBus walks that list for one bus at a time. Samples are stored as one
 * plane per channel, first in mOutputScratch and, once clipped, in mScratch.
 */
#include "audio/core/Core.h"

#include "audio/core/CoreCheck.h"
#include "audio/core/Filter.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace SoLoud
{
namespace
{
// Adding 3 and clearing the two low bits gives the next multiple of four: 5 becomes 8, and 8 stays
// 8.
unsigned int roundUpToFour(unsigned int value)
{
    return (value + 3) & ~3u;
}
}

void Core::mix(unsigned int aSamples)
{
    const unsigned int n = aSamples;
    // A separate load and store, not an atomic increment, which is enough only as long as nothing
    // else writes the clock.
    mSampleClock.store(mSampleClock.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);

    // Everything the GUI thread may also touch is read and written under the mutex.
    lockAudioMutex();
    mLastClockedTime = 0.0;
    const double blockTime = static_cast<double>(n) / mSamplerate;
    mStreamTime += blockTime;
    // Taken before the fader moves, so clip can ramp from the previous block's end volume to the
    // new one.
    const float globalVolumeStart = mGlobalVolume;
    if (mGlobalVolumeFader.mActive > 0)
        mGlobalVolume = mGlobalVolumeFader.get(mStreamTime);
    const float globalVolumeEnd = mGlobalVolume;

    const bool metering = mMeteringEnabled.load(std::memory_order_relaxed);
    for (unsigned int i = 0; i < mHighestVoice; ++i)
    {
        AudioSourceInstance* voice = mVoice[i];
        if (!voice)
        {
            mMeasureThisBlock[i] = 0;
            continue;
        }
        // A paused voice's time stands still, and with it its faders and schedulers. Its measuring
        // flag keeps the last value.
        if (voice->mFlags & AudioSourceInstance::PAUSED)
            continue;
        mMeasureThisBlock[i] = metering;
        voice->mActiveFader = mGlobalVolumeFader.mActive > 0 ? 1 : 0;
        voice->mStreamTime += blockTime;
        voice->mStreamPosition += blockTime;
        // Faders run on the voice's own stream time, which has to be advanced before they are
        // asked for a value.
        if (voice->mRelativePlaySpeedFader.mActive > 0)
            setVoiceRelativePlaySpeed(i, voice->mRelativePlaySpeedFader.get(voice->mStreamTime));
        if (voice->mVolumeFader.mActive > 0)
        {
            voice->mSetVolume = voice->mVolumeFader.get(voice->mStreamTime);
            voice->mActiveFader = 1;
            updateVoiceVolume(i);
            // The active list is ranked by overall volume, so a fade can change which voices are
            // mixed.
            mActiveVoiceDirty = true;
        }
        // A voice too quiet to hear is mixed but not measured.
        if (metering)
            mMeasureThisBlock[i] = std::fabs(voice->mSetVolume) > 0.00001f;
        if (voice->mPanFader.mActive > 0)
            setVoicePan(i, voice->mPanFader.get(voice->mStreamTime));
        // The scheduler's value is not used; get is called so that mActive can turn to -1, the
        // sign that the pause is due.
        if (voice->mPauseScheduler.mActive > 0)
        {
            voice->mPauseScheduler.get(voice->mStreamTime);
            if (voice->mPauseScheduler.mActive == -1)
            {
                setVoicePause(i, true);
                mMeasureThisBlock[i] = 0;
            }
        }
        // Comes last in the loop body, because the voice must not be used after stopVoice.
        if (voice->mStopScheduler.mActive > 0)
        {
            voice->mStopScheduler.get(voice->mStreamTime);
            if (voice->mStopScheduler.mActive == -1)
                stopVoice(i);
        }
    }

    // Placed after the loop, so voices paused, stopped or faded above are counted correctly, and
    // before mixBus, which walks the list.
    if (mActiveVoiceDirty)
        calcActiveVoices();

    // A pass longer than the frames per mix the backend declared grows the buffers once.
    if (n > mScratchSize)
        mScratchNeeded = roundUpToFour(n);
    // Tested apart from the line above, since mScratchNeeded can already exceed the current size
    // without this block being longer.
    if (mScratchSize < mScratchNeeded)
        growScratch(mScratchNeeded);
    if (n > mLevelBlockFrames)
        allocateLevelBlocks(roundUpToFour(n));

    // Bus 0 is the final output. The planes lie n floats apart, and clip and fillVisualization
    // count on the same spacing.
    mixBus(mOutputScratch.mData, n, n, mScratch.mData, 0, static_cast<float>(mSamplerate), mChannels, false);
    for (FilterInstance* filter : mFilterInstance)
    {
        if (filter)
            filter->filter(mOutputScratch.mData, n, mChannels, static_cast<float>(mSamplerate), mStreamTime);
    }
    unlockAudioMutex();

    // Runs without the mutex and therefore gets the two global volumes that were read while it was
    // held.
    clip(n, globalVolumeStart, globalVolumeEnd);
    if (mFlags & ENABLE_VISUALIZATION)
        fillVisualization(n);
}

void Core::mixBus(float* aBuffer, unsigned int aSamplesToRead, unsigned int aBufferSize, float* aScratch, handle aBus,
                  float aSamplerate, unsigned int aChannels, bool aAddMonoChannel)
{
    // The optional mono plane follows the channel planes. Planes start aBufferSize floats apart,
    // but only the part to be read is cleared, as voices are added on top.
    const unsigned int planes = aChannels + (aAddMonoChannel ? 1 : 0);
    for (unsigned int p = 0; p < planes; ++p)
        std::memset(aBuffer + static_cast<size_t>(p) * aBufferSize, 0, aSamplesToRead * sizeof(float));

    // Only this bus's voices are measured here: each voice once per block, with the block
    // it has just produced.
    const bool metering = mMeteringEnabled.load(std::memory_order_relaxed);
    // This pass must finish before any voice is mixed, so that a restarted meter begins with the
    // block about to be produced.
    for (unsigned int i = 0; i < mActiveVoiceCount; ++i)
    {
        const unsigned int slot = mActiveVoice[i];
        const AudioSourceInstance* voice = mVoice[slot];
        if (!voice || voice->mBusHandle != aBus || mMeasureThisBlock[slot] == mMeasuredLastBlock[slot])
            continue;
        // The voice starts or stops being measured: its meters start afresh.
        VoiceLoudnessSlot& loudness = mVoiceLoudness[slot];
        loudness.mMeter.reset();
        loudness.mLevelSum.store(0.0f, std::memory_order_relaxed);
        loudness.mLevelBlockCount.store(0, std::memory_order_relaxed);
        mMeasuredLastBlock[slot] = mMeasureThisBlock[slot];
    }

    for (unsigned int i = 0; i < mActiveVoiceCount; ++i)
    {
        const unsigned int slot = mActiveVoice[i];
        AudioSourceInstance* voice = mVoice[slot];
        if (!voice || voice->mBusHandle != aBus)
            continue;
        // Audible voices are mixed normally. An inaudible voice with INAUDIBLE_TICK still goes
        // through mixVoice, with its last two arguments false, while paused voices and other
        // inaudible ones are skipped.
        const unsigned int flags = voice->mFlags;
        bool playedOut = false;
        if (!(flags & (AudioSourceInstance::PAUSED | AudioSourceInstance::INAUDIBLE)))
            playedOut = mixVoice(voice, aBuffer, aSamplesToRead, aBufferSize, aScratch, aSamplerate, aChannels,
                                 aAddMonoChannel, true, metering);
        else if ((flags & AudioSourceInstance::INAUDIBLE_TICK) && !(flags & AudioSourceInstance::PAUSED))
            playedOut = mixVoice(voice, aBuffer, aSamplesToRead, aBufferSize, aScratch, aSamplerate, aChannels,
                                 aAddMonoChannel, false, false);
        else
            continue;
        // A finished voice goes once its last block has been played out.
        if (voice->mPlayLimit != 0 && voice->mLoopCount >= voice->mPlayLimit && voice->hasEnded() && playedOut)
            stopVoice(slot);
    }

    if (metering)
    {
        for (unsigned int i = 0; i < mActiveVoiceCount; ++i)
        {
            const unsigned int slot = mActiveVoice[i];
            // Checked again, because the loop above may have emptied the slot with stopVoice.
            const AudioSourceInstance* voice = mVoice[slot];
            if (voice && voice->mBusHandle == aBus && mMeasuredLastBlock[slot])
                measureVoiceLevel(slot);
        }
    }
}

// The voices to mix: every voice that is neither paused nor inaudible, and every voice
// that ticks while inaudible (those first). Beyond mMaxActiveVoices only the loudest stay.
void Core::calcActiveVoices()
{
    // Cleared first; a later change sets it again and leads to a new list in the next block.
    mActiveVoiceDirty = false;
    unsigned int candidates = 0;
    unsigned int mustLive = 0;
    for (unsigned int i = 0; i < mHighestVoice; ++i)
    {
        const AudioSourceInstance* voice = mVoice[i];
        if (!voice)
            continue;
        const bool audible = !(voice->mFlags & (AudioSourceInstance::INAUDIBLE | AudioSourceInstance::PAUSED));
        const bool ticks = (voice->mFlags & AudioSourceInstance::INAUDIBLE_TICK) != 0;
        if (!audible && !ticks)
            continue;
        mActiveVoice[candidates] = i;
        if (ticks)
        {
            // Keeps ticking voices in front by swapping with the first other one: with 3 and 5
            // listed, ticking voice 7 gives 7, 5, 3.
            std::swap(mActiveVoice[candidates], mActiveVoice[mustLive]);
            ++mustLive;
        }
        ++candidates;
    }

    // If ticking voices alone fill the limit, nothing is sorted and the list is simply cut, which
    // keeps those in the lowest slots.
    if (candidates > mMaxActiveVoices && mustLive < mMaxActiveVoices)
    {
        // Partial quicksort (quickselect) by overall volume, loudest first, until the
        // positions before mMaxActiveVoices hold the loudest voices.
        auto volume = [this](int index) { return mVoice[mActiveVoice[index]]->mOverallVolume; };
        const int boundary = static_cast<int>(mMaxActiveVoices);
        // The search starts behind the ticking voices, so they keep their places whatever their
        // volume.
        int low = static_cast<int>(mustLive);
        int high = static_cast<int>(candidates) - 1;
        // With volumes 0.2, 0.9, 0.5, 0.7 and a limit of 2, the first round moves 0.9 to the front
        // and raises low to 1. The second, with pivot 0.5, gives 0.9, 0.7, 0.5, 0.2 and ends the
        // search, as the limit now falls between the two parts.
        while (low < high)
        {
            const float pivot = volume(low + (high - low) / 2);
            int i = low;
            int j = high;
            while (i <= j)
            {
                while (volume(i) > pivot)
                    ++i;
                while (volume(j) < pivot)
                    --j;
                // Equal volumes are swapped too; moving both indices each time is what guarantees
                // progress when many voices are equally loud.
                if (i <= j)
                {
                    std::swap(mActiveVoice[i], mActiveVoice[j]);
                    ++i;
                    --j;
                }
            }
            // [low, j] >= pivot, (j, i) == pivot, [i, high] <= pivot.
            if (boundary <= j)
                high = j;
            else if (boundary > i)
                low = i;
            else
                break;
        }
    }
    mActiveVoiceCount = std::min(candidates, mMaxActiveVoices);
    // Has to follow the new count, since blocks are handed out by the active list.
    mapResampleBuffers();
}

// Releases the block pairs of voices no longer active and gives every active voice
// without blocks the first free pair, zeroed.
void Core::mapResampleBuffers()
{
    SOLOUD_CHECK(mMaxActiveVoices < VOICE_COUNT);
    // Nothing to hand out until the buffer exists and the owner table matches the limit.
    if (!mResampleData.mData || mResampleDataOwner.size() != mMaxActiveVoices)
        return;
    bool active[VOICE_COUNT] = {};
    for (unsigned int i = 0; i < mActiveVoiceCount; ++i)
        active[mActiveVoice[i]] = mVoice[mActiveVoice[i]] != nullptr;
    for (AudioSourceInstance*& owner : mResampleDataOwner)
    {
        // The slot's current voice is compared too, as the slot may have gone to another instance.
        // The owner is read through its pointer, so an entry must not outlast its instance.
        if (owner && !(active[owner->mVoiceIndex] && mVoice[owner->mVoiceIndex] == owner))
        {
            owner->mResampleData[0] = owner->mResampleData[1] = nullptr;
            owner = nullptr;
        }
    }
    const size_t pairFloats = 2 * SAMPLE_GRANULARITY * MAX_CHANNELS;
    unsigned int next = 0;
    for (unsigned int i = 0; i < mActiveVoiceCount; ++i)
    {
        AudioSourceInstance* voice = mVoice[mActiveVoice[i]];
        // A voice that already has blocks keeps them, and with them the samples it carries over to
        // the next block.
        if (!voice || voice->mResampleData[0])
            continue;
        int found = -1;
        // The search resumes behind the last pair given out: all earlier pairs are taken, since
        // the first free one is used each time.
        for (unsigned int p = next; p < mMaxActiveVoices; ++p)
        {
            if (!mResampleDataOwner[p])
            {
                found = static_cast<int>(p);
                break;
            }
        }
        if (!SOLOUD_CHECK(found != -1))
            continue;
        float* pair = mResampleData.mData + static_cast<size_t>(found) * pairFloats;
        mResampleDataOwner[static_cast<unsigned int>(found)] = voice;
        voice->mResampleData[0] = pair;
        voice->mResampleData[1] = pair + SAMPLE_GRANULARITY * MAX_CHANNELS;
        // Without this the voice would start with samples left by the pair's previous owner.
        std::memset(pair, 0, pairFloats * sizeof(float));
        next = static_cast<unsigned int>(found) + 1;
    }
}

// From the output scratch into the scratch, channel by channel, with the global volume
// ramping across the block. Round-off clipping bends the signal smoothly into
// +-0.9862875 (0.87 y - 0.1 y^3 up to |y| = 1.65); hard clipping cuts it at +-1. The
// post-clip scale follows either.
void Core::clip(unsigned int aSamples, float aVolume0, float aVolume1)
{
    const unsigned int n = aSamples;
    if (n == 0)
        return;
    // The last frame stops one step short of aVolume1, where the next block begins: from 0 to 1
    // over 4 frames the volumes are 0, 0.25, 0.5 and 0.75.
    const float volumeStep = (aVolume1 - aVolume0) / static_cast<float>(n);
    const float scale = mPostClipScaler;
    const bool roundOff = (mFlags & CLIP_ROUNDOFF) != 0;
    const __m128 offsets = _mm_set_ps(3.0f, 2.0f, 1.0f, 0.0f);
    const __m128 volume0 = _mm_set1_ps(aVolume0);
    const __m128 step = _mm_set1_ps(volumeStep);
    const __m128 scales = _mm_set1_ps(scale);
    const __m128 upper = _mm_set1_ps(1.65f);
    const __m128 lower = _mm_set1_ps(-1.65f);
    // The curve's own value at the limit, 0.87 * 1.65 - 0.1 * 1.65^3 = 0.9862875, so curve and
    // flat part meet without a jump. Changing one of these constants means changing the others,
    // here and in the scalar loop.
    const __m128 top = _mm_set1_ps(0.9862875f);
    const __m128 bottom = _mm_set1_ps(-0.9862875f);
    const __m128 linear = _mm_set1_ps(0.87f);
    const __m128 cubic = _mm_set1_ps(0.1f);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 minusOne = _mm_set1_ps(-1.0f);
    for (unsigned int c = 0; c < mChannels; ++c)
    {
        const float* in = mOutputScratch.mData + static_cast<size_t>(c) * n;
        float* out = mScratch.mData + static_cast<size_t>(c) * n;
        unsigned int k = 0;
        for (; k + 4 <= n; k += 4)
        {
            // Frame numbers k to k + 3, so each of the four samples gets its own volume on the
            // ramp.
            const __m128 frame = _mm_add_ps(_mm_set1_ps(static_cast<float>(k)), offsets);
            const __m128 volume = _mm_add_ps(volume0, _mm_mul_ps(frame, step));
            // Loads and stores are unaligned because a channel starts at c * n, which need not be
            // a multiple of four.
            const __m128 y = _mm_mul_ps(volume, _mm_loadu_ps(in + k));
            __m128 f;
            if (roundOff)
            {
                const __m128 bent = _mm_sub_ps(_mm_mul_ps(linear, y), _mm_mul_ps(cubic, _mm_mul_ps(_mm_mul_ps(y, y), y)));
                // The comparisons give all-ones or all-zero masks, which pick the flat value or
                // the curve for each sample without a branch.
                const __m128 high = _mm_cmpge_ps(y, upper);
                const __m128 low = _mm_cmple_ps(y, lower);
                f = _mm_or_ps(_mm_and_ps(high, top), _mm_andnot_ps(high, bent));
                f = _mm_or_ps(_mm_and_ps(low, bottom), _mm_andnot_ps(low, f));
            }
            else
            {
                f = _mm_max_ps(minusOne, _mm_min_ps(one, y));
            }
            _mm_storeu_ps(out + k, _mm_mul_ps(f, scales));
        }
        // The up to three frames left over, with the same formulas as above.
        for (; k < n; ++k)
        {
            const float volume = aVolume0 + static_cast<float>(k) * volumeStep;
            const float y = volume * in[k];
            float f;
            if (roundOff)
            {
                if (y >= 1.65f)
                    f = 0.9862875f;
                else if (y <= -1.65f)
                    f = -0.9862875f;
                else
                    f = 0.87f * y - 0.1f * (y * y * y);
            }
            else
            {
                f = std::max(-1.0f, std::min(1.0f, y));
            }
            out[k] = f * scale;
        }
    }
}

// The wave (sum of the channels per frame, frames taken modulo the block when it is
// shorter than 256) and each channel's peak magnitude.
void Core::fillVisualization(unsigned int aSamples)
{
    // Reads the clipped samples in mScratch, so clip must have run before with the same block
    // length.
    const unsigned int n = aSamples;
    if (n == 0)
        return;
    for (unsigned int c = 0; c < MAX_CHANNELS; ++c)
    {
        float peak = 0.0f;
        // Channels beyond the output count get a peak of 0, so no old value stays visible.
        if (c < mChannels)
        {
            const float* samples = mScratch.mData + static_cast<size_t>(c) * n;
            for (unsigned int k = 0; k < n; ++k)
                peak = std::max(peak, std::fabs(samples[k]));
        }
        mVisualizationChannelVolume[c] = peak;
    }
    for (unsigned int i = 0; i < 256; ++i)
    {
        // In a block of 100 frames, entry 250 takes frame 50; a block longer than 256 shows only
        // its first 256 frames.
        const unsigned int frame = n < 256 ? i % n : i;
        float sum = 0.0f;
        for (unsigned int c = 0; c < mChannels; ++c)
            sum += mScratch.mData[static_cast<size_t>(c) * n + frame];
        mVisualizationWaveData[i] = sum;
    }
}
}
