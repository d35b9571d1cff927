/*
 * Passes new reverb values to the mixing thread through a flag, so the processor recomputes at
 * most once per block, before any sample of that block is mixed.
 */
#include "audio/ReverbEffect.h"

namespace
{
ReverbParameters defaultValues()
{
    ReverbParameters v;
    v.gain = 0.5f;
    v.gainHF = 1.0f;
    v.gainLF = 1.0f;
    v.decayTime = 1.0f;
    v.decayHFRatio = 1.0f;
    v.reflectionsGain = 0.1f;
    v.reflectionsDelay = 0.005f;
    v.lateReverbGain = 1.0f;
    v.lateReverbDelay = 0.01f;
    v.HFReference = 5000.0f;
    v.LFReference = 250.0f;
    return v;
}
}

ReverbEffect::ReverbEffect(float sampleRate)
    : m_processor(new ReverbProcessor(sampleRate)), m_inUse(defaultValues()), m_requested(defaultValues())
{
}

void ReverbEffect::request(const ReverbParameters& values)
{
    // A second request before the next block overwrites the first, which then never reaches the
    // processor.
    m_requested = values;
    m_changed = true;
}

void ReverbEffect::process(const float* input, float* output, uint32_t frames)
{
    if (m_changed)
    {
        m_inUse = m_requested;
        m_processor->update(m_inUse);
        m_changed = false;
    }
    m_processor->process(input, output, frames);
}
