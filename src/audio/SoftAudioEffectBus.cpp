/*
 * Mixes the voices of an effect slot's bus and adds the output of up to two reverbs. For each
 * piece the core writes the dry mix into the channel planes and the mono sum into the plane after
 * them; addEffect feeds that sum to a reverb and adds its weighted output to the planes. The voice
 * reads the effects and the mix through its parent on each call, so setEffects reaches a voice
 * that is already playing. Both effects must outlive the bus's voice.
 */
#include "audio/SoftAudioEffectBus.h"

#include "audio/ReverbEffect.h"
#include "audio/ReverbProcessor.h"
#include "audio/core/Core.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Frames mixed per piece: the voices' working area and the reverb output hold this many.
constexpr unsigned int kPieceFrames = SoLoud::SAMPLE_GRANULARITY;
}

SoftAudioEffectBus::SoftAudioEffectBusInstance::SoftAudioEffectBusInstance(SoftAudioEffectBus* parent)
    : SoLoud::BusInstance(parent), m_bus(parent)
{
    // Made when the bus starts playing, outside the audio mutex: mixing allocates nothing.
    m_effectOutput.init(static_cast<size_t>(kPieceFrames) * ReverbProcessor::kOutputChannels);
}

unsigned int SoftAudioEffectBus::SoftAudioEffectBusInstance::getAudio(float* aBuffer, unsigned int aSamplesToRead,
                                                                      unsigned int aBufferSize)
{
    SoLoud::Core* core = m_bus->mSoloud;
    // Without a core or working buffers the block is silent but still counts as delivered in full.
    // The channels stand aBufferSize floats apart, so each is cleared on its own.
    if (!core || !mScratch.mData || !m_effectOutput.mData)
    {
        for (unsigned int c = 0; c < mChannels; ++c)
            std::memset(aBuffer + static_cast<size_t>(c) * aBufferSize, 0, aSamplesToRead * sizeof(float));
        return aSamplesToRead;
    }
    // The voice's own handle: the play index above the low 12 bits, the slot plus one in them.
    // Play index 3 in slot 4 gives 12293.
    const SoLoud::handle self = (mPlayIndex << 12) | (mVoiceIndex + 1);
    const float mix = m_bus->m_mix;
    // The squares of the weights add up to 1: a mix of 0.36 gives 0.8 for A and 0.6 for B.
    const float weightA = std::sqrt(1.0f - mix);
    const float weightB = std::sqrt(mix);
    for (unsigned int done = 0; done < aSamplesToRead;)
    {
        const unsigned int frames = std::min(kPieceFrames, aSamplesToRead - done);
        float* output = aBuffer + done;
        // The voices' dry mix into the bus's channels, their mono sum into the plane after.
        core->mixBus(output, frames, aBufferSize, mScratch.mData, self, mSamplerate, mChannels, true);
        // The caller's buffer must therefore hold one plane more than the bus has channels.
        const float* effectInput = output + static_cast<size_t>(mChannels) * aBufferSize;
        addEffect(m_bus->m_effectA, weightA, effectInput, output, frames, aBufferSize);
        addEffect(m_bus->m_effectB, weightB, effectInput, output, frames, aBufferSize);
        done += frames;
    }
    return aSamplesToRead;
}

void SoftAudioEffectBus::SoftAudioEffectBusInstance::addEffect(ReverbEffect* effect, float weight,
                                                               const float* input, float* output, unsigned int frames,
                                                               unsigned int stride)
{
    // A reverb without weight is not processed at all. The negated test also turns away NaN, which
    // the square root gives for a mix outside 0 to 1.
    if (effect == nullptr || !(weight > 0.0f))
        return;
    float* wet = m_effectOutput.mData;
    effect->process(input, wet, frames);
    // The reverb's output is interleaved and the bus's is in planes; outputs beyond the bus's
    // channels are dropped.
    const unsigned int channels = std::min(mChannels, ReverbProcessor::kOutputChannels);
    for (unsigned int c = 0; c < channels; ++c)
    {
        float* out = output + static_cast<size_t>(c) * stride;
        for (unsigned int i = 0; i < frames; ++i)
            out[i] += weight * wet[static_cast<size_t>(i) * ReverbProcessor::kOutputChannels + c];
    }
}

SoftAudioEffectBus::SoftAudioEffectBus(float sampleRate, ReverbEffect* effectA, ReverbEffect* effectB, float mix)
    : m_effectA(effectA), m_effectB(effectB), m_mix(mix)
{
    mChannels = 2;
    mBaseSamplerate = sampleRate;
}

SoftAudioEffectBus::~SoftAudioEffectBus() = default;

SoLoud::AudioSourceInstance* SoftAudioEffectBus::createInstance()
{
    return replaceInstance(new SoftAudioEffectBusInstance(this));
}

void SoftAudioEffectBus::setEffects(ReverbEffect* effectA, ReverbEffect* effectB, float mix)
{
    m_effectA = effectA;
    m_effectB = effectB;
    m_mix = mix;
}
