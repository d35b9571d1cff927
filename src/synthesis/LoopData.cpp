/*
 * Gives loops deep copies, so each owns its sound buffers.
 */
#include "synthesis/LoopData.h"

#include "synthesis/OwnedBuffer.h"

// Sizes come from other.bytes because this object's bytes is initialized after the buffers.
LoopData::LoopData(const LoopData& other)
    : name(other.name),
      rpmMin(other.rpmMin),
      rpmMax(other.rpmMax),
      rpmRoot(other.rpmRoot),
      gain(other.gain),
      curveAlpha(other.curveAlpha),
      oggData(copyOwnedBuffer(other.oggData, other.bytes)),
      pcmData(copyOwnedBuffer(other.pcmData, other.bytes)),
      format(other.format),
      bytes(other.bytes),
      numSamples(other.numSamples)
{
}

LoopData& LoopData::operator=(const LoopData& other)
{
    // Copies first, then moves, so a failed allocation leaves the target unchanged.
    if (this != &other)
        *this = LoopData(other);
    return *this;
}

bool LoopData::hasSound() const
{
    // Any format other than 1 counts as PCM.
    const bool hasBuffer = format == 1 ? oggData != nullptr : pcmData != nullptr;
    return numSamples > 0 && hasBuffer;
}
