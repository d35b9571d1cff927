#pragma once

#include "audio/loudness/LoudnessMeter.h"

#include <atomic>

namespace SoLoud
{
// Level and loudness of whatever voice plays in one slot. The audio thread writes them
// while it mixes; the level sum, the block count and the meter's values are read
// without a lock.
struct VoiceLoudnessSlot
{
    float* mBlock = nullptr;  // the voice's last mixed block as mono (owned by the core)
    unsigned int mBlockLength = 0;
    std::atomic<float> mLevelSum{0.0f};  // dB
    std::atomic<int> mLevelBlockCount{0};
    LoudnessMeter mMeter;
};
}
