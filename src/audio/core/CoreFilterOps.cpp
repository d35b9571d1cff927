/*
 * Passes a parameter to one filter of a voice, under the audio mutex. The voice is given by slot
 * index, not by handle.
 */
#include "audio/core/Core.h"

#include "audio/core/CoreCheck.h"
#include "audio/core/Filter.h"

namespace SoLoud
{
void Core::setFilterParameter(unsigned int aVoice, unsigned int aFilterId, unsigned int aAttributeId, float aValue)
{
    if (aFilterId >= FILTERS_PER_STREAM)
        return;
    lockAudioMutex();
    mActiveVoiceDirty = true;
    // The index check comes first because it guards the array accesses after it; an empty slot or
    // missing filter is silently ignored.
    if (SOLOUD_CHECK(aVoice < VOICE_COUNT) && mVoice[aVoice] && mVoice[aVoice]->mFilter[aFilterId])
        mVoice[aVoice]->mFilter[aFilterId]->setFilterParameter(aAttributeId, aValue);
    unlockAudioMutex();
}
}
