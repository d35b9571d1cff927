#include "sonovar/views/logic/GrainLookup.h"

#include "sonovar/views/logic/SpectrumPointMapping.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
// The grain whose span holds sample s, or the search's last lower bound when
// none does. Positions are compared as unsigned.
int searchGrain(uint32_t s, const std::vector<GrainData>& grains)
{
    int lo = 0;
    int hi = static_cast<int>(grains.size()) - 1;
    while (lo < hi)
    {
        const int mid = lo + (hi - lo) / 2;
        if (s < static_cast<uint32_t>(grains[mid].wavStartIndex))
            hi = mid - 1;
        else if (s <= static_cast<uint32_t>(grains[mid].wavEndIndex))
            return mid;
        else
            lo = mid + 1;
    }
    return lo;
}
}

int grainAtPixel(double x, const std::vector<GrainData>& grains, const SpectrumPointMapping& mapping)
{
    if (grains.empty())
        return -1;
    const double n = mapping.sampleCount;
    const double upper = n - 1 - 22050.0 / mapping.hzPerBin;
    for (double probe = x - 2; probe < x + 2; probe += 1.0)
    {
        double s = 0.0;
        if (mapping.viewWidth > 0)
            s = (probe * mapping.zoomX + mapping.panX) * (1.0 / mapping.viewWidth) * n;
        s = std::min(std::max(s, 0.0), upper);
        // A view without samples or width has no position; its search starts at 0.
        const int32_t position = std::isfinite(s) ? static_cast<int32_t>(s) : 0;
        const int index = searchGrain(static_cast<uint32_t>(position), grains);
        if (index != -1)
            return index;
    }
    return -1;
}
