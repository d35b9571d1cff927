/*
 * Lays out the loops' volume curves over RPM as lists of lines and texts, without drawing them.
 * makeLoopChart sets up the scale, then adds the axis with its labels, a crossfade for each pair
 * of neighbouring loops, and the last loop's flat stretch. The loops must be ordered by RPM, since
 * the ends of the axis come from the first and last loop and each crossfade from two adjacent
 * ones. Input it cannot chart gives an empty chart.
 */
#include "sonovar/views/logic/LoopChart.h"

#include "synthesis/LoopData.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kEqualGain = 0.70710677f;  // both gains of an equal-power crossfade at the crossing
constexpr int kFullVolumeRow = 100;
// Far beyond any loop the readers let in; keeps the chart's integer arithmetic in range.
constexpr float kMaxChartRpm = 1.0e9f;

// Maps RPM to columns and gain to rows. With 1000 to 6000 RPM on 500 pixels, 2000 RPM is column
// 100; at height 300, gain 0.5 is row 200. The span is at least 1, so a range of no width does not
// divide by zero.
class ChartScale
{
public:
    ChartScale(float lo, float hi, int width, int height)
        : m_lo(lo), m_span(std::max(hi - lo, 1.0f)), m_width(width), m_height(height)
    {
    }

    float span() const { return m_span; }
    float x(float rpm) const { return (rpm - m_lo) * m_width / m_span; }
    int pixelX(float rpm) const { return static_cast<int>(x(rpm)); }
    // Gain 1 on row 100, gain 0 on the bottom row.
    int row(float gain) const { return static_cast<int>((kFullVolumeRow - m_height) * gain + m_height); }

private:
    float m_lo;
    float m_span;
    int m_width;
    int m_height;
};

Rgb loopColour(size_t index)
{
    // Alternates by index, so the two curves of a crossfade differ in colour.
    return index % 2 == 0 ? Palette::kOrange : Palette::kYellow;
}
}

float loopCrossfadeExponent(float curveAlpha)
{
    // A curveAlpha of 0 gives 0.5, where both gains are square roots and cross midway; 1 gives 5
    // and -1 gives -4.
    return (curveAlpha + 1.0f) * 4.5f - 4.0f;
}

namespace
{
struct AxisLabel
{
    LoopChart::Text text;
    int rank = 0;  // 0 range ends, 1 the long ticks' marks, 2 the short ticks' marks
};

// The labels that do not run into one another, those of lower rank placed first.
std::vector<LoopChart::Text> readableLabels(std::vector<AxisLabel> labels, const TextWidth& textWidth)
{
    constexpr double kGap = 4.0;
    // Stable, so among labels of equal rank the one added first gets the space.
    std::stable_sort(labels.begin(), labels.end(),
                     [](const AxisLabel& a, const AxisLabel& b) { return a.rank < b.rank; });
    std::vector<std::pair<double, double>> taken;
    std::vector<LoopChart::Text> kept;
    for (const AxisLabel& label : labels)
    {
        const double left = label.text.x;
        const double right = left + textWidth(label.text.text);
        const bool clear = std::none_of(taken.begin(), taken.end(), [&](const std::pair<double, double>& span) {
            return left < span.second + kGap && span.first < right + kGap;
        });
        if (!clear)
            continue;
        taken.emplace_back(left, right);
        kept.push_back(label.text);
    }
    // Labels were accepted by rank; this puts them back in order from left to right.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const LoopChart::Text& a, const LoopChart::Text& b) { return a.x < b.x; });
    return kept;
}
}

LoopChart makeLoopChart(const std::vector<LoopData>& loops, int width, int height, const TextWidth& textWidth)
{
    LoopChart chart;
    if (loops.empty() || width <= 0 || height <= 0)
        return chart;
    const float lo = loops.front().rpmMin;
    const float hi = loops.back().rpmMax;
    // The readers refuse such loops; a chart of them would mean nothing.
    for (const LoopData& loop : loops)
    {
        if (!std::isfinite(loop.rpmMin) || !std::isfinite(loop.rpmMax) || std::fabs(loop.rpmMin) > kMaxChartRpm ||
            std::fabs(loop.rpmMax) > kMaxChartRpm)
            return chart;
    }
    const ChartScale scale(lo, hi, width, height);
    auto line = [&chart](double x1, double y1, double x2, double y2, Rgb colour, int penWidth) {
        chart.lines.push_back(LoopChart::Line{x1, y1, x2, y2, colour, penWidth});
    };
    auto text = [&chart](double x, double y, std::string value) {
        chart.texts.push_back(LoopChart::Text{x, y, std::move(value)});
    };
    std::vector<AxisLabel> axisLabels;
    auto axisLabel = [&axisLabels](double x, std::string value, int rank) {
        axisLabels.push_back(AxisLabel{LoopChart::Text{x, 15, std::move(value)}, rank});
    };

    // Axis and ticks: the range's ends, then the multiples of the tick step in
    // between, at most about one per pixel however wide the range.
    line(0, 1, width, 1, Palette::kPointWhite, 1);
    std::vector<long long> marks;
    // An end of the range gets a mark only when it is a whole number.
    if (static_cast<float>(std::ceil(lo)) == lo)
        marks.push_back(static_cast<long long>(lo));
    long long step = hi >= 100.0f ? 100 : 5;
    // From 0 to 1000000 RPM on 500 pixels, the step grows from 100 to 10000, which leaves 100
    // intervals.
    while ((static_cast<double>(hi) - lo) / step > width)
        step *= 10;
    // Starts at the first multiple not below lo: 1234 with step 100 starts at 1300. The ends are
    // left out because they are added separately.
    for (long long m = static_cast<long long>(std::ceil(lo / step)) * step; static_cast<float>(m) <= hi; m += step)
    {
        if (static_cast<float>(m) != lo && static_cast<float>(m) != hi)
            marks.push_back(m);
    }
    if (static_cast<float>(std::floor(hi)) == hi && hi != lo)
        marks.push_back(static_cast<long long>(hi));
    for (const long long m : marks)
    {
        const float rpm = static_cast<float>(m);
        const int x = scale.pixelX(rpm);
        const std::string label = std::to_string(m);
        if (rpm == lo)
        {
            text(0, 0, "RPM");
            axisLabel(0, label, 0);
        }
        else if (rpm == hi)
        {
            // One column to the left, because the top RPM maps to the chart's width, just past its
            // last column.
            line(x - 1, 1, x - 1, 8, Palette::kPointWhite, 1);
            // Ending at the right edge at the latest, so the top RPM is read whole.
            double labelX = x - 25;
            if (textWidth)
                labelX = std::min(labelX, static_cast<double>(width - textWidth(label)));
            axisLabel(labelX, label, 0);
        }
        else if (hi >= 100.0f)
        {
            // A multiple of 500 also passes the next test and adds its label twice at one place;
            // when widths can be measured, readableLabels keeps just the copy of rank 1.
            if (m % 500 == 0)
            {
                line(x, 1, x, 15, Palette::kPointWhite, 1);
                axisLabel(x, label, 1);
            }
            if (m % 100 == 0)
            {
                line(x, 1, x, 8, Palette::kPointWhite, 1);
                axisLabel(x, label, 2);
            }
        }
        else if (m % 5 == 0)
        {
            line(x, 1, x, 8, Palette::kPointWhite, 1);
            axisLabel(x, label, 1);
        }
    }
    if (textWidth)
    {
        const std::vector<LoopChart::Text> readable = readableLabels(axisLabels, textWidth);
        chart.texts.insert(chart.texts.end(), readable.begin(), readable.end());
    }
    else
    {
        for (const AxisLabel& label : axisLabels)
            chart.texts.push_back(label.text);
    }

    // Twenty pixels below the row where the gains cross: at height 300 that is 158 + 20 = 178.
    const int labelRow = static_cast<int>((kFullVolumeRow - height) * kEqualGain + height) + 20;
    for (size_t v = 0; v + 1 < loops.size(); ++v)
    {
        const LoopData& lower = loops[v];
        const LoopData& upper = loops[v + 1];
        const Rgb outColour = loopColour(v);
        const Rgb inColour = loopColour(v + 1);
        const float e = loopCrossfadeExponent(lower.curveAlpha);
        // The lower loop plays alone from the end of the loop before it, or from its own start if
        // it is the first, up to the start of the next.
        const float a = v == 0 ? loops[0].rpmMin : loops[v - 1].rpmMax;
        const float xa = scale.x(a);
        const float xMax = scale.x(lower.rpmMax);
        const float xMin = scale.x(upper.rpmMin);

        // Where both gains are kEqualGain, as a fraction of the overlap.
        const float c = e >= 0.5f ? std::pow(kEqualGain, 1.0f / e) : 1.0f - std::pow(kEqualGain, 1.0f / (1.0f - e));
        const float xc = (xMax - xMin) * c + xMin;
        // xc is a pixel column, so it is converted back to RPM, without its fraction.
        text(xc - 10, labelRow, std::to_string(static_cast<long long>(xc * scale.span() / width + lo)) + "RPM");

        line(xa, kFullVolumeRow, xMin, kFullVolumeRow, outColour, 2);

        const float overlap = lower.rpmMax - upper.rpmMin;
        // Both curves start where the overlap begins, the outgoing one at full volume and the
        // incoming one at the bottom.
        double outX = xMin, outY = kFullVolumeRow;
        double inX = xMin, inY = height;
        for (int j = 0; j <= 100; ++j)
        {
            const float rpm = upper.rpmMin + j * 0.01f * overlap;
            const float r = j / 100.0f;
            float gainIn, gainOut;
            // One gain is a power and the other follows from it, so that their squares add up to
            // 1. Taking the power on the side whose exponent is at least 0.5 keeps a negative e
            // usable: e = -4 raises 1 - r to 5, the mirror image of e = 5. Halfway, the power is
            // 0.03125 and the other gain about 0.9995.
            if (e >= 0.5f)
            {
                gainIn = std::pow(r, e);
                gainOut = std::sqrt(std::max(1.0f - gainIn * gainIn, 0.0f));
            }
            else
            {
                gainOut = std::pow(1.0f - r, 1.0f - e);
                gainIn = std::sqrt(std::max(1.0f - gainOut * gainOut, 0.0f));
            }
            const int x = scale.pixelX(rpm);
            line(outX, outY, x, scale.row(gainOut), outColour, 2);
            line(inX, inY, x, scale.row(gainIn), inColour, 2);
            // The next segment starts at this rounded point, which keeps the curve unbroken.
            outX = x;
            outY = scale.row(gainOut);
            inX = x;
            inY = scale.row(gainIn);
        }
    }

    // The last loop at full volume; a single loop over its own range.
    const size_t count = loops.size();
    // With several loops, the last one plays alone only after the loop before it has ended.
    const float from = count >= 2 ? loops[count - 2].rpmMax : loops[0].rpmMin;
    line(scale.pixelX(from), kFullVolumeRow, scale.pixelX(loops.back().rpmMax), kFullVolumeRow,
         loopColour(count - 1), 2);
    return chart;
}
