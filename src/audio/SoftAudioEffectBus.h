#pragma once

#include "audio/core/AlignedFloatBuffer.h"
#include "audio/core/Bus.h"

class ReverbEffect;

// The bus of an effect slot: the sources given the slot play on it, and its voice adds
// to their dry mix the output of two reverbs fed with their mono sum, blended by mix with
// constant power (0 only reverb A, 1 only reverb B).
//
// The effects and the mix change only with the core's audio mutex held; the bus's voice
// reads them while mixing, under the same mutex. The effects are not owned.
class SoftAudioEffectBus : public SoLoud::Bus
{
public:
    class SoftAudioEffectBusInstance : public SoLoud::BusInstance
    {
    public:
        explicit SoftAudioEffectBusInstance(SoftAudioEffectBus* parent);
        unsigned int getAudio(float* aBuffer, unsigned int aSamplesToRead, unsigned int aBufferSize) override;

    private:
        // One reverb's four channels for a piece of the block, weighted into the bus's.
        void addEffect(ReverbEffect* effect, float weight, const float* input, float* output, unsigned int frames,
                       unsigned int stride);

        SoftAudioEffectBus* m_bus;
        SoLoud::AlignedFloatBuffer m_effectOutput;
    };

    // Two channels at the core's sample rate.
    SoftAudioEffectBus(float sampleRate, ReverbEffect* effectA, ReverbEffect* effectB, float mix);
    ~SoftAudioEffectBus() override;

    SoLoud::AudioSourceInstance* createInstance() override;

    // Audio mutex held once the bus plays.
    void setEffects(ReverbEffect* effectA, ReverbEffect* effectB, float mix);
    ReverbEffect* getEffectA() const { return m_effectA; }
    ReverbEffect* getEffectB() const { return m_effectB; }
    float getMix() const { return m_mix; }

    // Where its four outputs would stand around the listener; kept, not used.
    float m_outputPositions[4][3] = {{2.0f, 0.0f, 1.0f}, {-2.0f, 0.0f, 1.0f}, {2.0f, 0.0f, -1.0f}, {-2.0f, 0.0f, -1.0f}};

private:
    ReverbEffect* m_effectA;
    ReverbEffect* m_effectB;
    float m_mix;
};
