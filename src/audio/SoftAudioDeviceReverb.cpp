// SoftAudioDevice: reverb presets and effect slots.

#include "audio/SoftAudioDevice.h"

#include "audio/ReverbEffect.h"
#include "audio/SoftAudioEffectBus.h"
#include "audio/core/Core.h"

// Stores one preset field by field, with no range check on the values; a slot at or beyond
// kReverbPresetCount is ignored. Both pan arrays are read for three elements, so neither may be
// null. No effect slot is touched here: a reverb already applied keeps its values until
// applyReverb runs again.
void SoftAudioDevice::setReverbPreset(uint32_t slot, float density, float diffusion, float gain, float gainHF,
                                      float gainLF, float decayTime, float decayHFRatio, float decayLFRatio,
                                      float reflectionsGain, float reflectionsDelay, const float reflectionsPan[3],
                                      float lateReverbGain, float lateReverbDelay, const float lateReverbPan[3],
                                      float echoTime, float echoDepth, float modulationTime, float modulationDepth,
                                      float airAbsorptionGainHF, float HFReference, float LFReference,
                                      float roomRolloffFactor, int32_t decayHFLimit)
{
    if (slot >= kReverbPresetCount)
        return;
    ReverbProperties& p = m_reverbPresets[slot];
    p.density = density;
    p.diffusion = diffusion;
    p.gain = gain;
    p.gainHF = gainHF;
    p.gainLF = gainLF;
    p.decayTime = decayTime;
    p.decayHFRatio = decayHFRatio;
    p.decayLFRatio = decayLFRatio;
    p.reflectionsGain = reflectionsGain;
    p.reflectionsDelay = reflectionsDelay;
    p.lateReverbGain = lateReverbGain;
    p.lateReverbDelay = lateReverbDelay;
    for (int i = 0; i < 3; ++i)
    {
        p.reflectionsPan[i] = reflectionsPan[i];
        p.lateReverbPan[i] = lateReverbPan[i];
    }
    p.echoTime = echoTime;
    p.echoDepth = echoDepth;
    p.modulationTime = modulationTime;
    p.modulationDepth = modulationDepth;
    p.airAbsorptionGainHF = airAbsorptionGainHF;
    p.HFReference = HFReference;
    p.LFReference = LFReference;
    p.roomRolloffFactor = roomRolloffFactor;
    p.decayHFLimit = decayHFLimit;
}

// Leaves out as it was when the slot is out of range, so the caller should fill it beforehand if
// it can't be sure of the slot.
void SoftAudioDevice::getReverbPreset(uint32_t slot, ReverbProperties& out)
{
    if (slot < kReverbPresetCount)
        out = m_reverbPresets[slot];
}

// Sets an effect slot to a blend of two reverbs. The first call for a slot builds its effects and
// bus; later calls reuse them and only hand over new values, so the voices on the bus play on.
void SoftAudioDevice::applyReverb(uint32_t effectSlot, const ReverbProperties& a, const ReverbProperties& b,
                                  float mix, float gain)
{
    if (!m_core || effectSlot >= kEffectSlotCount)
        return;
    EffectSlot& slot = m_effectSlots[effectSlot];
    // Taken before the bus is built, because the last step must know whether this call made it.
    const bool made = slot.bus == nullptr;
    if (made)
    {
        // Made outside the audio mutex: nothing mixes them before the bus plays.
        const float rate = static_cast<float>(m_core->mSamplerate);
        // The effects come first: the bus gets their raw pointers and does not own them.
        slot.effectA.reset(new ReverbEffect(rate));
        slot.effectB.reset(new ReverbEffect(rate));
        slot.bus.reset(new SoftAudioEffectBus(rate, slot.effectA.get(), slot.effectB.get(), mix));
    }
    // Kept unscaled as the base for scaleEffectSlot.
    slot.appliedA = a;
    slot.appliedB = b;
    slot.appliedGain = gain;

    // The overall gain multiplies the gain of each preset: 0.5 over a preset gain of 0.4 requests
    // 0.2, while appliedA keeps the 0.4.
    ReverbParameters valuesA = ReverbParameters::from(a);
    valuesA.gain = gain * a.gain;
    ReverbParameters valuesB = ReverbParameters::from(b);
    valuesB.gain = gain * b.gain;
    // The mix and both requests go in under one lock, so no mixing pass can fall between them and
    // combine old values with new.
    m_core->lockAudioMutex();
    slot.bus->setEffects(slot.effectA.get(), slot.effectB.get(), mix);
    slot.effectA->request(valuesA);
    slot.effectB->request(valuesB);
    m_core->unlockAudioMutex();

    // Only the call that built the bus starts it, once its effects have their values.
    if (made)
        m_core->playBackground(*slot.bus);
}

// Reports the requested values of reverb A alone, so the overall gain and later scaling are
// included. Without a bus in the slot, out stays unchanged.
void SoftAudioDevice::getEffectSlotReverb(uint32_t effectSlot, ReverbProperties& out)
{
    if (!m_core || effectSlot >= kEffectSlotCount || m_effectSlots[effectSlot].bus == nullptr)
        return;
    // Only this thread writes the requested values.
    m_effectSlots[effectSlot].effectA->getRequested().copyTo(out);
}

// Does the work of the four functions below; the member pointer picks the parameter to scale in
// both reverbs.
void SoftAudioDevice::scaleEffectSlot(uint32_t effectSlot, float ReverbParameters::*field, float factor)
{
    if (!m_core || effectSlot >= kEffectSlotCount || m_effectSlots[effectSlot].bus == nullptr)
        return;
    EffectSlot& slot = m_effectSlots[effectSlot];
    // From the values the slot was given, its gains with the overall gain of the apply, so
    // that a factor of 1 gives back what was applied and no call builds on the last.
    ReverbParameters appliedA = ReverbParameters::from(slot.appliedA);
    // The stored properties hold only the preset's gain. With 0.4 there and 0.5 at the apply the
    // base is 0.2, and a factor of 0.5 requests 0.1 however often it is repeated.
    appliedA.gain *= slot.appliedGain;
    ReverbParameters appliedB = ReverbParameters::from(slot.appliedB);
    appliedB.gain *= slot.appliedGain;
    m_core->lockAudioMutex();
    // Starts from the requested values and replaces one field, so an earlier scaling of another
    // field stays in force.
    ReverbParameters valuesA = slot.effectA->getRequested();
    valuesA.*field = factor * appliedA.*field;
    slot.effectA->request(valuesA);
    ReverbParameters valuesB = slot.effectB->getRequested();
    valuesB.*field = factor * appliedB.*field;
    slot.effectB->request(valuesB);
    m_core->unlockAudioMutex();
}

void SoftAudioDevice::scaleEffectSlotGain(uint32_t effectSlot, float factor)
{
    scaleEffectSlot(effectSlot, &ReverbParameters::gain, factor);
}

void SoftAudioDevice::scaleEffectSlotDecayTime(uint32_t effectSlot, float factor)
{
    scaleEffectSlot(effectSlot, &ReverbParameters::decayTime, factor);
}

// Unlike the gain, this field has no part of the overall gain in its base.
void SoftAudioDevice::scaleEffectSlotReflectionsGain(uint32_t effectSlot, float factor)
{
    scaleEffectSlot(effectSlot, &ReverbParameters::reflectionsGain, factor);
}

void SoftAudioDevice::scaleEffectSlotLateReverbGain(uint32_t effectSlot, float factor)
{
    scaleEffectSlot(effectSlot, &ReverbParameters::lateReverbGain, factor);
}

// Finds the bus a new voice should play on. The source's own slot wins over its group's; null
// means that the voice plays on the core directly.
SoftAudioEffectBus* SoftAudioDevice::effectBusFor(int effectSlot, uint32_t group)
{
    int slot = effectSlot;
    // The group is checked before it is used as an index, and the list before its front is read.
    // Only the first slot of the group counts.
    if (slot < 0 && group < kGroupCount && !m_groupEffects[group].empty())
        slot = static_cast<int>(m_groupEffects[group].front());
    if (slot < 0 || slot >= static_cast<int>(kEffectSlotCount))
        return nullptr;
    // Still null for a slot that applyReverb has not built.
    return m_effectSlots[slot].bus.get();
}

// Afterwards effectBusFor finds no bus, and the next applyReverb on a slot builds it anew.
void SoftAudioDevice::deleteEffectSlots()
{
    for (EffectSlot& slot : m_effectSlots)
    {
        // The bus goes before the effects, since it points to them.
        slot.bus.reset();
        slot.effectA.reset();
        slot.effectB.reset();
    }
}
