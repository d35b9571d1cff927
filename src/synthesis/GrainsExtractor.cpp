#include "synthesis/GrainsExtractor.h"

#include "base/Logger.h"
#include "synthesis/GranularSynthesisRuntimeSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <map>

namespace
{
constexpr float kSampleRate = 44100.0f;
constexpr float kRpmToHz = 0.008333334f;  // 1 / 120 in single precision

// Linear interpolation between (x0, y0) and (x1, y1) in single precision. The
// pair index is clamped at 1, so positions at or beyond x1 give y1; the clamp at
// 0 only keeps a position far before x0 inside the pair (no caller asks for one).
float interpolate(int64_t s, int64_t x0, float y0, int64_t x1, float y1)
{
    if (s >= x1)
        return y1;  // what the clamp gives, and no 0 / 0 when x1 == x0
    const float y[2] = {y0, y1};
    const float t = static_cast<float>(s - x0) / static_cast<float>(x1 - x0);
    const int64_t i = static_cast<int64_t>(t);
    const int64_t a = std::clamp<int64_t>(i, 0, 1);
    const int64_t b = std::clamp<int64_t>(i + 1, 0, 1);
    return y[a] + (y[b] - y[a]) * (t - std::floor(t));
}

// A base frequency that gives at least one whole sample per period.
bool isUsableFrequency(float hz)
{
    return std::isfinite(hz) && hz > 0.0f && hz <= kSampleRate;
}

// Samples first..last as floats; a span not wholly inside the ramp, or reversed,
// becomes silence of its length.
void copyGrain(const std::vector<int16_t>& samples, int64_t first, int64_t last, std::vector<float>& out)
{
    const int64_t length = std::max<int64_t>(last - first + 1, 0);
    out.resize(static_cast<size_t>(length));
    if (first < 0 || last < first || last >= static_cast<int64_t>(samples.size()))
    {
        std::fill(out.begin(), out.end(), 0.0f);
        return;
    }
    for (int64_t i = 0; i < length; ++i)
        out[static_cast<size_t>(i)] = static_cast<float>(samples[static_cast<size_t>(first + i)]) / 32768.0f;
}

// The base frequency along the extracted grains: interpolated between the start
// of the first grain pair whose span holds the position and the end of that
// pair; past every pair, the last grain's frequency.
class GrainFrequency
{
public:
    GrainFrequency(const std::vector<GrainData>& grains, int64_t sampleCount)
        : m_grains(grains), m_sampleCount(sampleCount)
    {
    }

    // The period in samples at position s, trunc(44100 / F(s)). Refuses a grain
    // RPM that is not positive and finite, and a period below one sample or longer
    // than the ramp, which would stall the refinement or make it grow without bound.
    bool periodAt(int64_t s, int64_t& period) const
    {
        float hz = 0.0f;
        if (!frequencyAt(s, hz))
            return false;
        const float samples = kSampleRate / hz;
        if (!(samples >= 1.0f && samples < static_cast<float>(m_sampleCount) + 1.0f))
        {
            Logger::instance()->error(
                "GrainsExtractor::refineGrains: Error: invalid base frequency %.2f Hz at sample %d.\n", hz,
                static_cast<int>(s));
            return false;
        }
        period = static_cast<int64_t>(samples);
        return true;
    }

private:
    bool frequencyAt(int64_t s, float& hz) const
    {
        const size_t n = m_grains.size();
        for (size_t j = 0; j + 1 < n; ++j)
        {
            const GrainData& first = m_grains[j];
            const GrainData& second = m_grains[j + 1];
            if (first.wavStartIndex <= s && s <= second.wavEndIndex)
            {
                if (!checkRpm(j) || !checkRpm(j + 1))
                    return false;
                hz = interpolate(s, first.wavStartIndex, first.rpm * kRpmToHz, second.wavEndIndex,
                                 second.rpm * kRpmToHz);
                return true;
            }
        }
        if (!checkRpm(n - 1))
            return false;
        hz = m_grains[n - 1].rpm * kRpmToHz;
        return true;
    }

    bool checkRpm(size_t index) const
    {
        const float rpm = m_grains[index].rpm;
        if (std::isfinite(rpm) && rpm > 0.0f)
            return true;
        Logger::instance()->error("GrainsExtractor::refineGrains: Error: invalid grain RPM %.2f at grain %d.\n", rpm,
                                  static_cast<int>(index));
        return false;
    }

    const std::vector<GrainData>& m_grains;
    int64_t m_sampleCount;
};

// Smallest count >= minimum whose correlation length 2 * count - 1 factors into
// 3, 5, 7 and 11 only. Zero-filling both grains further leaves every lag of the
// correlation the same sum, but a prime length (2 * 441 - 1 = 881 for 100 Hz grains)
// makes each transform several times slower than a length built from small factors.
// A count below 1 is passed on as it is, for the correlation to refuse.
int64_t fastCorrelationCount(int64_t minimum)
{
    if (minimum < 1)
        return minimum;
    for (int64_t count = minimum;; ++count)
    {
        int64_t rest = 2 * count - 1;
        for (int64_t factor : {3, 5, 7, 11})
        {
            while (rest % factor == 0)
                rest /= factor;
        }
        if (rest == 1)
            return count;
    }
}

struct Span
{
    int64_t start;
    int64_t end;  // inclusive

    int64_t length() const { return end - start + 1; }
    bool liesWithin(int64_t sampleCount) const { return start >= 0 && start <= end && end < sampleCount; }
    GrainSpan toGrainSpan() const { return {static_cast<int>(end), static_cast<int>(length())}; }
};
}

// Cursor and interval walk over the tags in position order. A candidate grain
// that runs past the interval's end tag is not cut: the interval moves on and the
// same grain is tried again against the next tag. Recorded grains are contiguous.
bool extractGrainsAndSave(const std::unordered_map<int, float>& tags, GrainSpanMap& spans,
                          GrainFrequencyMap& frequencies)
{
    if (tags.empty())
    {
        Logger::instance()->error("Error: extractGrainsAndSave:base frequencies empty.\n");
        return false;
    }

    const std::map<int, float> ordered(tags.begin(), tags.end());
    for (const auto& [position, hz] : ordered)
    {
        if (!isUsableFrequency(hz))
        {
            Logger::instance()->error("Error: extractGrainsAndSave: invalid base frequency %.2f Hz at sample %d.\n",
                                      hz, position);
            return false;
        }
    }

    auto next = ordered.begin();
    int64_t cursor = next->first;
    float hz = next->second;
    int64_t x0 = next->first;
    float y0 = next->second;
    if (++next == ordered.end())
        return true;
    int64_t x1 = next->first;
    float y1 = next->second;
    const int64_t last = ordered.rbegin()->first;

    int k = 0;
    for (;;)
    {
        const float period = std::floor(kSampleRate / hz);
        if (!(period >= 1.0f))
        {
            // Interpolation between usable tags can still round just above 44100 Hz.
            Logger::instance()->error("Error: extractGrainsAndSave: invalid base frequency %.2f Hz at sample %d.\n", hz,
                                      static_cast<int>(cursor));
            spans.clear();
            frequencies.clear();
            return false;
        }
        // No gap between two int positions reaches 2^32 samples, so a longer period
        // never fits either; capping it keeps the sum below in range.
        const int64_t length = period < 4294967296.0f ? static_cast<int64_t>(period) : int64_t{4294967296};
        const int64_t e = cursor + length;

        if (x1 < e || x1 < cursor)
        {
            x0 = x1;
            y0 = y1;
            if (++next == ordered.end())
                break;
            x1 = next->first;
            y1 = next->second;
        }
        else
        {
            spans[k] = {static_cast<int>(e - 1), static_cast<int>(length)};
            hz = interpolate(e, x0, y0, x1, y1);
            frequencies[k] = hz;
            ++k;
            cursor = e;
        }
        if (e >= last)
            break;
    }
    return true;
}

bool frequenciesAtGrainEnds(const std::unordered_map<int, float>& tags, const GrainSpanMap& spans,
                            GrainFrequencyMap& frequencies)
{
    frequencies.clear();
    if (tags.empty())
        return false;
    const std::map<int, float> ordered(tags.begin(), tags.end());
    for (const auto& [index, span] : spans)
    {
        const int64_t s = static_cast<int64_t>(span.end) + 1;
        auto upper = ordered.lower_bound(static_cast<int>(std::min<int64_t>(s, INT32_MAX)));
        if (upper == ordered.end())
            frequencies[index] = ordered.rbegin()->second;
        else if (upper == ordered.begin())
            frequencies[index] = upper->second;
        else
        {
            const auto lower = std::prev(upper);
            frequencies[index] = interpolate(s, lower->first, lower->second, upper->first, upper->second);
        }
    }
    return true;
}

// Walks the grains pairwise. The first pair is the extracted grains 0 and 1;
// after that each current grain starts right after its predecessor and is one
// period (from the extracted frequencies) long. A lag L found by correlation means
// the previous grain was L samples longer than the measured period, so both
// boundaries move back by L.
//
// A grain is recorded only once it has been measured against its successor. The
// walk covers the extracted grains; the grain that reaches the last extracted end
// is measured against the one after it like every other. A grain whose successor
// would run past the recording is left out: measured against silence its end would
// land near the edge of the search window, and unmeasured it keeps the extracted
// period. So every refined grain lies inside the recording.
bool GrainsExtractor::refineGrains(const GranularSynthesisRuntimeSettings& settings, const std::string& fileName,
                                   GrainSpanMap& spans, std::vector<int>* lags)
{
    if (fileName.empty() || settings.samples.empty())
    {
        Logger::instance()->error("GrainsExtractor::refineGrains: Error: Ramp data empty.\n");
        return false;
    }
    if (!settings.checkGrains())
    {
        Logger::instance()->error("GrainsExtractor::refineGrains: Error - No input data.\n");
        return false;
    }

    const std::vector<GrainData>& grains = settings.grains;
    const int n = static_cast<int>(grains.size());
    if (n < 3)
        return true;

    const int64_t sampleCount = static_cast<int64_t>(settings.samples.size());
    const GrainFrequency frequency(grains, sampleCount);
    const int64_t lastEnd = grains.back().wavEndIndex;
    int64_t count = settings.grainLengthMax;  // M, which only grows
    int64_t paddedFor = -1;
    int64_t paddedCount = 0;
    Span previous{grains[0].wavStartIndex, grains[0].wavEndIndex};
    Span current{grains[1].wavStartIndex, grains[1].wavEndIndex};
    if (current.end >= lastEnd)
        return true;
    std::vector<float> previousSamples;
    std::vector<float> currentSamples;

    auto fail = [&spans]() {
        spans.clear();
        return false;
    };
    // Each grain must start after its predecessor, or the walk could stand still
    // or run backwards.
    auto advances = [](int64_t start, int64_t previousStart) {
        if (start > previousStart)
            return true;
        Logger::instance()->error(
            "GrainsExtractor::refineGrains: Error: grain start %d does not advance past previous start %d.\n",
            static_cast<int>(start), static_cast<int>(previousStart));
        return false;
    };

    int i = 0;
    bool lastGrain = false;
    for (;;)
    {
        if (!previous.liesWithin(sampleCount) || !current.liesWithin(sampleCount))
            break;

        copyGrain(settings.samples, previous.start, previous.end, previousSamples);
        copyGrain(settings.samples, current.start, current.end, currentSamples);
        spans[i] = previous.toGrainSpan();
        count = std::max({count, previous.length(), current.length()});

        if (count != paddedFor)
        {
            paddedFor = count;
            paddedCount = fastCorrelationCount(count);
        }
        int lag = 0;
        const bool accepted =
            alignGrainByCrossCorrelation(static_cast<int>(paddedCount), previousSamples, currentSamples, lag);
        if (lags)
            lags->push_back(lag);

        if (accepted)
        {
            const int64_t start = current.start - lag;
            int64_t period = 0;
            if (!advances(start, previous.start) || !frequency.periodAt(start, period))
                return fail();
            previous.end -= lag;
            spans[i] = previous.toGrainSpan();
            current.start = start;
            current.end = current.start + period;
        }
        ++i;
        if (lastGrain)
            break;

        lastGrain = current.end >= lastEnd;
        previous = current;
        current.start = previous.end + 1;
        int64_t period = 0;
        if (!advances(current.start, previous.start) || !frequency.periodAt(current.start, period))
            return fail();
        current.end = current.start + period;
    }
    return true;
}

// r[d + L] = sum of previous[i + L] * current[i], zero lag at d = count - 1. The
// search stays within a quarter of the previous grain around d; the first of equal
// maxima wins.
bool GrainsExtractor::alignGrainByCrossCorrelation(int count, const std::vector<float>& previous,
                                                   const std::vector<float>& current, int& lag)
{
    lag = 0;
    m_correlation.clear();  // the correlation leaves it untouched when it fails
    m_fft.computeAudioCrossCorrelation(count, previous.data(), static_cast<int>(previous.size()), current.data(),
                                       static_cast<int>(current.size()), m_correlation);
    if (m_correlation.empty())
        return false;

    const int d = count - 1;
    const int q = static_cast<int>(previous.size()) / 4;
    int best = d - q;
    for (int index = d - q + 1; index <= d + q; ++index)
    {
        if (m_correlation[static_cast<size_t>(index)] > m_correlation[static_cast<size_t>(best)])
            best = index;
    }
    lag = best - d;
    const double longest = static_cast<double>(std::max(previous.size(), current.size()));
    return std::abs(lag) <= static_cast<int>(longest / 3.0);
}
