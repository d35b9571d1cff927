#include "audio/core/Core.h"

#include <cmath>

namespace SoLoud
{
// Level of the voice's last block: 20 log10(rms * sqrt(2)) dB, so that a full-scale sine
// reads 0 dB; a silent block restarts the average and counts as 0 dB. The block also
// feeds the slot's loudness meter.
void Core::measureVoiceLevel(unsigned int aVoice)
{
    VoiceLoudnessSlot& slot = mVoiceLoudness[aVoice];
    const unsigned int m = slot.mBlockLength;
    if (!slot.mBlock || m == 0)
        return;
    const float* block = slot.mBlock;
    // Four partial sums: independent additions, so the loop is not one long chain.
    float sums[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    unsigned int k = 0;
    for (; k + 4 <= m; k += 4)
    {
        sums[0] += block[k] * block[k];
        sums[1] += block[k + 1] * block[k + 1];
        sums[2] += block[k + 2] * block[k + 2];
        sums[3] += block[k + 3] * block[k + 3];
    }
    for (; k < m; ++k)
        sums[0] += block[k] * block[k];
    const double meanSquare = (static_cast<double>(sums[0]) + sums[1] + sums[2] + sums[3]) / m;
    float level = static_cast<float>(20.0 * std::log10(std::sqrt(meanSquare) * std::sqrt(2.0)));
    float levelSum = slot.mLevelSum.load(std::memory_order_relaxed);
    int count = slot.mLevelBlockCount.load(std::memory_order_relaxed);
    if (!std::isfinite(level))
    {
        levelSum = 0.0f;
        count = 0;
        level = 0.0f;
    }
    slot.mLevelSum.store(levelSum + level, std::memory_order_relaxed);
    slot.mLevelBlockCount.store(count + 1, std::memory_order_relaxed);
    slot.mMeter.process(block, m);
}
}
