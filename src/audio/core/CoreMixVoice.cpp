#include "audio/core/Core.h"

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
// One source block in 12.20 fixed point.
constexpr unsigned int kBlockLength = SAMPLE_GRANULARITY * FIXPOINT_FRAC_MUL;
constexpr unsigned int kFractionMask = FIXPOINT_FRAC_MUL - 1;
constexpr float kFractionScale = 1.0f / FIXPOINT_FRAC_MUL;

// Output frames whose positions (offset, offset + step, ...) still fall inside the block.
unsigned int framesInBlock(unsigned int aOffset, unsigned int aStep)
{
    if (aOffset >= kBlockLength)
        return 0;
    return (kBlockLength - 1 - aOffset) / aStep + 1;
}

// Linear interpolation of one channel: out[k] at position aPosition + k * aStep (12.20)
// of aBlock, whose sample -1 is the previous block's last sample.
void resampleChannel(const float* aBlock, const float* aPrevious, float* aOut, unsigned int aFrames,
                     unsigned int aPosition, unsigned int aStep)
{
    unsigned int k = 0;
    for (; k < aFrames && (aPosition >> FIXPOINT_FRAC_BITS) == 0; ++k, aPosition += aStep)
    {
        const float previous = aPrevious[SAMPLE_GRANULARITY - 1];
        const float fraction = static_cast<float>(aPosition & kFractionMask) * kFractionScale;
        aOut[k] = previous + (aBlock[0] - previous) * fraction;
    }
    for (; k < aFrames; ++k, aPosition += aStep)
    {
        const unsigned int i = aPosition >> FIXPOINT_FRAC_BITS;
        const float previous = aBlock[i - 1];
        const float fraction = static_cast<float>(aPosition & kFractionMask) * kFractionScale;
        aOut[k] = previous + (aBlock[i] - previous) * fraction;
    }
}

// aOut[k] += (sum of aGain[t] * aSource[t][k]) * channel gain(k) * volume(k), both
// gains ramping linearly from their start by their step per frame.
void addRamped(float* aOut, const float* const* aSource, const float* aGain, unsigned int aTerms, unsigned int aFrames,
               float aChannelGain, float aChannelStep, float aVolume, float aVolumeStep)
{
    const __m128 offsets = _mm_set_ps(3.0f, 2.0f, 1.0f, 0.0f);
    const __m128 channelGain = _mm_set1_ps(aChannelGain);
    const __m128 channelStep = _mm_set1_ps(aChannelStep);
    const __m128 volume = _mm_set1_ps(aVolume);
    const __m128 volumeStep = _mm_set1_ps(aVolumeStep);
    unsigned int k = 0;
    for (; k + 4 <= aFrames; k += 4)
    {
        __m128 sum = _mm_mul_ps(_mm_loadu_ps(aSource[0] + k), _mm_set1_ps(aGain[0]));
        for (unsigned int t = 1; t < aTerms; ++t)
            sum = _mm_add_ps(sum, _mm_mul_ps(_mm_loadu_ps(aSource[t] + k), _mm_set1_ps(aGain[t])));
        const __m128 frame = _mm_add_ps(_mm_set1_ps(static_cast<float>(k)), offsets);
        const __m128 gain = _mm_add_ps(channelGain, _mm_mul_ps(frame, channelStep));
        const __m128 level = _mm_add_ps(volume, _mm_mul_ps(frame, volumeStep));
        _mm_storeu_ps(aOut + k, _mm_add_ps(_mm_loadu_ps(aOut + k), _mm_mul_ps(_mm_mul_ps(sum, gain), level)));
    }
    for (; k < aFrames; ++k)
    {
        float sum = aSource[0][k] * aGain[0];
        for (unsigned int t = 1; t < aTerms; ++t)
            sum = sum + aSource[t][k] * aGain[t];
        const float frame = static_cast<float>(k);
        aOut[k] = aOut[k] + sum * (aChannelGain + frame * aChannelStep) * (aVolume + frame * aVolumeStep);
    }
}
}

// Renders one voice's aSamplesToRead frames into aScratch (channel c at c *
// aSamplesToRead), keeps its mono mix for metering and pans it into aBuffer; without
// aAudible the voice only advances through its source, as if it had been heard. True
// once the voice has played out: it needed a block after its last play had ended.
bool Core::mixVoice(AudioSourceInstance* aVoice, float* aBuffer, unsigned int aSamplesToRead,
                    unsigned int aBufferSize, float* aScratch, float aSamplerate, unsigned int aChannels,
                    bool aAddMonoChannel, bool aAudible, bool aMetering)
{
    AudioSourceInstance& voice = *aVoice;
    if (!voice.mResampleData[0] || !voice.mResampleData[1])
        return false;
    const unsigned int n = aSamplesToRead;
    const unsigned int channels = std::min(voice.mChannels, MAX_CHANNELS);
    const double ratio = static_cast<double>(voice.mSamplerate) / aSamplerate;
    const unsigned int step =
        ratio > 0.0 && ratio < 4096.0 ? static_cast<unsigned int>(std::floor(ratio * FIXPOINT_FRAC_MUL)) : 0;

    const unsigned int delay = std::min(voice.mDelaySamples, n);
    voice.mDelaySamples -= delay;
    unsigned int written = delay;
    bool playedOut = false;
    while (written < n && step != 0)
    {
        if (voice.mLeftoverSamples > 0)
            voice.mLeftoverSamples = 0;  // the current block still has frames
        else if (!readBlock(aVoice, aAudible))
            playedOut = true;
        unsigned int frames = framesInBlock(voice.mSrcOffset, step);
        if (frames > n - written)
        {
            voice.mLeftoverSamples = frames - (n - written);
            frames = n - written;
        }
        if (aAudible)
        {
            for (unsigned int c = 0; c < channels; ++c)
                resampleChannel(voice.mResampleData[0] + c * SAMPLE_GRANULARITY,
                                voice.mResampleData[1] + c * SAMPLE_GRANULARITY, aScratch + c * n + written, frames,
                                voice.mSrcOffset, step);
        }
        voice.mSrcOffset += step * frames;
        written += frames;
    }
    if (!aAudible)
        return playedOut;

    // The delay, and every frame of a voice too fast to resample, is silence.
    for (unsigned int c = 0; c < channels; ++c)
    {
        float* samples = aScratch + c * n;
        std::memset(samples, 0, delay * sizeof(float));
        std::memset(samples + written, 0, (n - written) * sizeof(float));
    }

    VoiceLoudnessSlot& loudness = mVoiceLoudness[voice.mVoiceIndex];
    if (aMetering && loudness.mBlock && n <= mLevelBlockFrames)
    {
        if (channels <= 1)
        {
            if (channels == 1)
                std::memcpy(loudness.mBlock, aScratch, n * sizeof(float));
            else
                std::memset(loudness.mBlock, 0, n * sizeof(float));
        }
        else
        {
            for (unsigned int k = 0; k < n; ++k)
            {
                float sum = 0.0f;
                for (unsigned int c = 0; c < channels; ++c)
                    sum += aScratch[c * n + k];
                loudness.mBlock[k] = sum / static_cast<float>(channels);
            }
        }
        loudness.mBlockLength = n;
    }

    panAndExpand(aVoice, aBuffer, n, aBufferSize, aScratch, aChannels, aAddMonoChannel);
    return playedOut;
}

// Moves the voice on to its next source block: the current block becomes the previous
// one, and the new one is read, looping to the loop point while plays remain; what the
// source does not fill is silence. With aFiltered the voice's filters process it. False
// when the voice had finished its last play and nothing was read.
bool Core::readBlock(AudioSourceInstance* aVoice, bool aFiltered)
{
    AudioSourceInstance& voice = *aVoice;
    std::swap(voice.mResampleData[0], voice.mResampleData[1]);
    float* block = voice.mResampleData[0];
    const unsigned int channels = std::min(voice.mChannels, MAX_CHANNELS);
    unsigned int got = 0;
    const bool finished = voice.mPlayLimit != 0 && voice.mLoopCount >= voice.mPlayLimit && voice.hasEnded();
    if (!finished)
    {
        got = std::min(voice.getAudio(block, SAMPLE_GRANULARITY, SAMPLE_GRANULARITY), SAMPLE_GRANULARITY);
        while (got < SAMPLE_GRANULARITY)
        {
            // The sound ran out: one play is complete.
            ++voice.mLoopCount;
            if (voice.mPlayLimit != 0 && voice.mLoopCount >= voice.mPlayLimit)
                break;
            // The skipped frames go to a scratch of their own: the mixing scratch already
            // holds this voice's frames of the pass.
            if (voice.seek(voice.mLoopPoint, mSeekScratch.mData, static_cast<unsigned int>(mSeekScratch.mFloats)) !=
                SO_NO_ERROR)
                break;
            const unsigned int more = std::min(voice.getAudio(block + got, SAMPLE_GRANULARITY - got, SAMPLE_GRANULARITY),
                                               SAMPLE_GRANULARITY - got);
            if (more == 0)
                break;
            got += more;
        }
    }
    for (unsigned int c = 0; c < channels; ++c)
        std::memset(block + c * SAMPLE_GRANULARITY + got, 0, (SAMPLE_GRANULARITY - got) * sizeof(float));
    if (voice.mSrcOffset >= kBlockLength)
        voice.mSrcOffset -= kBlockLength;
    else
        voice.mSrcOffset = 0;
    if (aFiltered)
    {
        for (FilterInstance* filter : voice.mFilter)
        {
            if (filter)
                filter->filter(block, SAMPLE_GRANULARITY, channels, voice.mSamplerate, mStreamTime);
        }
    }
    return !finished;
}

// Adds the voice to the output: each output channel takes the expansion matrix's mix of
// the voice's channels, with the channel gain and the overall volume ramping from the
// last block's values to the current ones. The extra mono plane takes the sum of the
// voice's channels with the volume ramp alone.
void Core::panAndExpand(AudioSourceInstance* aVoice, float* aBuffer, unsigned int aSamplesToRead,
                        unsigned int aBufferSize, const float* aScratch, unsigned int aChannels, bool aAddMonoChannel)
{
    AudioSourceInstance& voice = *aVoice;
    const unsigned int n = aSamplesToRead;
    const unsigned int channels = std::min(voice.mChannels, MAX_CHANNELS);
    const float volume0 = voice.mPreviousOverallVolume;
    const float volume1 = voice.mOverallVolume;
    const float (*matrix)[MAX_CHANNELS] = channelMatrix(channels, aChannels);
    if (n > 0 && matrix && (volume0 != 0.0f || volume1 != 0.0f))
    {
        const float volumeStep = (volume1 - volume0) / static_cast<float>(n);
        const float* sources[MAX_CHANNELS];
        float gains[MAX_CHANNELS];
        for (unsigned int o = 0; o < aChannels; ++o)
        {
            const float gain0 = voice.mCurrentChannelVolume[o];
            const float gain1 = voice.mChannelVolume[o];
            if (gain0 == 0.0f && gain1 == 0.0f)
                continue;
            unsigned int terms = 0;
            for (unsigned int s = 0; s < channels; ++s)
            {
                if (matrix[o][s] != 0.0f)
                {
                    sources[terms] = aScratch + s * n;
                    gains[terms] = matrix[o][s];
                    ++terms;
                }
            }
            if (terms > 0)
                addRamped(aBuffer + static_cast<size_t>(o) * aBufferSize, sources, gains, terms, n, gain0,
                          (gain1 - gain0) / static_cast<float>(n), volume0, volumeStep);
        }
        if (aAddMonoChannel)
        {
            for (unsigned int s = 0; s < channels; ++s)
            {
                sources[s] = aScratch + s * n;
                gains[s] = 1.0f;
            }
            addRamped(aBuffer + static_cast<size_t>(aChannels) * aBufferSize, sources, gains, channels, n, 1.0f, 0.0f,
                      volume0, volumeStep);
        }
    }
    for (unsigned int c = 0; c < MAX_CHANNELS; ++c)
        voice.mCurrentChannelVolume[c] = voice.mChannelVolume[c];
    voice.mPreviousOverallVolume = volume1;
}
}
