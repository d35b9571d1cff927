/*
 * Turns grain lists, feedback points and the playing position into pixel geometry for the spectrum
 * view, without drawing anything. Each function works from its arguments alone and places things
 * through the given SpectrumPointMapping, so results hold only for the zoom, pan and view size it
 * carries.
 */
#include "sonovar/views/logic/SpectrumLayers.h"

#include "sonovar/views/logic/ViewTransform.h"

#include <algorithm>
#include <cmath>

std::vector<CircleBox> filteredGrainMarks(const std::set<int>& filtered, const std::vector<GrainData>& grains,
                                          const SpectrumPointMapping& mapping)
{
    std::vector<CircleBox> marks;
    const int count = static_cast<int>(grains.size());
    const int middle = mapping.viewHeight / 2;
    for (int g : filtered)
    {
        // Indices outside the current grain list are skipped, so the result can be shorter than
        // filtered.
        if (g < 0 || g >= count)
            continue;
        const double x1 = mapping.pixelX(grains[g].wavStartIndex);
        const double x2 = mapping.pixelX(grains[g].wavEndIndex);
        // A grain from pixel 100 to 107 gives radius 7 and the box (93, middle - 7, 14). Widths
        // below 2, zero included, give radius 1 so the grain stays visible.
        int r = truncatedPixel(x2 - x1);
        if (r < 2)
            r = 1;
        const int x = truncatedPixel(x1);
        marks.push_back(CircleBox{x - r, middle - r, 2 * r});
    }
    return marks;
}

std::vector<CircleBox> autoFilteredGrainMarks(const std::vector<int>& rejected, const std::vector<GrainData>& grains,
                                              const SpectrumPointMapping& mapping)
{
    std::vector<CircleBox> marks;
    const int count = static_cast<int>(grains.size());
    for (int g : rejected)
    {
        if (g < 0 || g >= count)
            continue;
        const int x = truncatedPixel(mapping.pixelX(grains[g].wavStartIndex));
        // rpm / 120 is in Hz and pixelY wants a bin: 1200 RPM is 10 Hz, which at 2.5 Hz per bin is
        // bin 4.
        const int y = truncatedPixel(mapping.pixelY(grains[g].rpm / 120.0f / mapping.hzPerBin));
        marks.push_back(CircleBox{x - 4, y - 4, 8});
    }
    return marks;
}

std::vector<WavePoint> feedbackPolyline(const FeedbackPoints& points, const SpectrumPointMapping& mapping)
{
    std::vector<WavePoint> pixels;
    for (const auto& entry : points)
    {
        for (const PointPos& point : entry.second)
            pixels.push_back(WavePoint{mapping.pixelX(point.sample), mapping.pixelY(point.bin)});
    }
    // The map yields its groups in no particular order, so without the sort the line would jump
    // back and forth. Points with equal x keep the order they were collected in.
    std::stable_sort(pixels.begin(), pixels.end(),
                     [](const WavePoint& a, const WavePoint& b) { return a.x < b.x; });
    return pixels;
}

PlayWindow playWindow(int cursorGrain, int windowGrains, const std::vector<GrainData>& grains,
                      const SpectrumPointMapping& mapping)
{
    PlayWindow window;
    const int count = static_cast<int>(grains.size());
    const int first = cursorGrain - windowGrains;
    const int last = cursorGrain + windowGrains;
    // Both ends must exist before grains is indexed: with windowGrains = 5, cursor grain 5 needs
    // at least 11 grains.
    if (cursorGrain == -1 || first < 0 || !(last < count))
        return window;
    // std::clamp needs its upper bound to be no lower than 0, which a view of width 0 would break
    // without the max.
    const double right = std::max(mapping.viewWidth - 1, 0);
    window.x1 = static_cast<int>(std::clamp(mapping.pixelX(grains[first].wavStartIndex), 0.0, right));
    window.x2 = static_cast<int>(std::clamp(mapping.pixelX(grains[last].wavEndIndex), 0.0, right));
    window.rpmLow = static_cast<int>(grains[first].rpm);
    window.rpmHigh = static_cast<int>(grains[last].rpm);
    window.shown = true;
    return window;
}
