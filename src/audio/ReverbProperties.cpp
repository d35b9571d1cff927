/*
 * Converts between the full reverb record and the values the software reverb uses, copying field
 * by field with no clamping or scaling.
 */
#include "audio/ReverbProperties.h"

ReverbParameters ReverbParameters::from(const ReverbProperties& p)
{
    // A field added to ReverbParameters needs a line here and in copyTo; without one it silently
    // stays at 0 here.
    ReverbParameters v;
    v.gain = p.gain;
    v.gainHF = p.gainHF;
    v.gainLF = p.gainLF;
    v.decayTime = p.decayTime;
    v.decayHFRatio = p.decayHFRatio;
    v.reflectionsGain = p.reflectionsGain;
    v.reflectionsDelay = p.reflectionsDelay;
    v.lateReverbGain = p.lateReverbGain;
    v.lateReverbDelay = p.lateReverbDelay;
    v.HFReference = p.HFReference;
    v.LFReference = p.LFReference;
    return v;
}

void ReverbParameters::copyTo(ReverbProperties& p) const
{
    p.gain = gain;
    p.gainHF = gainHF;
    p.gainLF = gainLF;
    p.decayTime = decayTime;
    p.decayHFRatio = decayHFRatio;
    p.reflectionsGain = reflectionsGain;
    p.reflectionsDelay = reflectionsDelay;
    p.lateReverbGain = lateReverbGain;
    p.lateReverbDelay = lateReverbDelay;
    p.HFReference = HFReference;
    p.LFReference = LFReference;
}
