/*
 * Runs blocks of samples through an input gain, a three-band distortion and an equalizer in either
 * order, an optional oscillating gain, and a mix with the unprocessed input. Settings change
 * without locks: setSettings builds a complete Prepared state and publishes it in the atomic
 * pending, the audio thread swaps it in at its next call, and the replaced buffers travel back
 * through the retired list to be freed by the preparing thread. updateLoad and updateRpm derive
 * the gains, filter values and phase step that process uses. Some settings are not copied but read
 * live through attached.
 */
#include "synthesis/LoadSimulationProcessor.h"

#include "base/SubnormalsFlushed.h"
#include "synthesis/SharedValue.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kLn10 = 2.30258509f;
constexpr float kCrossoverQuality = 0.707f;

// Drives outside 0..1 only come from damaged files; the curves are defined for 0..1.
float clampDrive(float drive)
{
    // Written as a negation so that NaN, which fails every comparison, also becomes 0; a drive of
    // 1.4 becomes 1.
    if (!(drive >= 0.0f))
        return 0.0f;
    return std::min(drive, 1.0f);
}

// A phase step in 8.24 fixed point; truncated, and wrapped modulo 2^32 (one period per
// wrap) when the oscillator runs faster than the table can be stepped through.
uint32_t phaseStepOf(float step)
{
    // Negative, NaN and infinite steps become 0, which holds the oscillator still; fmod of
    // infinity would give NaN, and converting that to an integer is undefined.
    if (!(step >= 0.0f) || std::isinf(step))
        return 0;
    // The remainder keeps the value in the range of uint32_t, where the conversion is defined. A
    // step of 1.5 * 2^32 becomes 2^31, half a period.
    return static_cast<uint32_t>(std::fmod(static_cast<double>(step), 4294967296.0));
}

void setCrossover(Biquad& filter, int32_t type, float frequency)
{
    filter.type = type;
    filter.frequency = frequency;
    filter.gainDb = 0.0f;
    filter.q = kCrossoverQuality;
    filter.computeCoefficients();
}

void setCurveType(DistortionCurve& curve, int32_t type)
{
    // A type outside 0..9 leaves the present curve in place, and an unchanged type spares the
    // update.
    if (type != curve.type && type >= 0 && type <= 9)
    {
        curve.type = type;
        curve.update();
    }
}

void setCurveDrive(DistortionCurve& curve, float drive)
{
    // A negative or NaN drive keeps the last usable one.
    if (drive >= 0.0f)
    {
        curve.drive = drive;
        curve.update();
    }
}
}  // namespace

LoadSimulationProcessor::LoadSimulationProcessor() = default;

// The audio thread must have stopped calling by now. A state it never adopted is still in pending,
// the ones it replaced are in retired.
LoadSimulationProcessor::~LoadSimulationProcessor()
{
    delete pending.exchange(nullptr, std::memory_order_acquire);
    freeRetired();
}

// Called from the preparing thread, which does the allocating and freeing for the audio thread.
// The settings object must stay alive while the audio thread may use it, because attached points
// to it after adoption. A null value publishes a state without settings, after which process
// leaves the samples as they are.
bool LoadSimulationProcessor::setSettings(LoadSimulationRuntimeSettings* value)
{
    freeRetired();
    settings = value;

    Prepared* next = new Prepared;
    next->settings = value;
    if (value)
    {
        const LoadSimulationRuntimeSettings& s = *value;
        next->outputGain = s.outputGain;
        next->invertWet = s.invertWet;
        next->lowMaxFrequency = s.lowMaxFrequency;
        next->midMaxFrequency = s.midMaxFrequency;
        next->lowType = s.lowType;
        next->midType = s.midType;
        next->highType = s.highType;
        next->tableValid = setLfoWaveform(s.waveform, next->table);

        next->points.reserve(s.loadPoints.size());
        for (const LoadPoint& p : s.loadPoints)
        {
            PointValues v;
            v.load = p.load;
            v.lfoAmplitudeDb = p.lfoAmplitudeDb;
            v.lfoOffsetDb = p.lfoOffsetDb;
            v.driveLow = clampDrive(p.driveLow);
            v.driveMid = clampDrive(p.driveMid);
            v.driveHigh = clampDrive(p.driveHigh);
            v.wet = p.wet;
            v.dry = p.dry;
            v.gainDb = p.gainDb;
            next->points.push_back(v);
        }

        buildEqualizer(s.loadPoints, *next);
        // Points with a shorter band list than the first one count as flat there.
        const size_t filterCount = next->equalizerBandIndex.size();
        // One row for each load point, one column for each filter: with 3 points and 2 filters
        // there are 6 gains, and point 2, filter 1 is at 2 * 2 + 1 = 5.
        next->bandGains.assign(s.loadPoints.size() * filterCount, 0.0f);
        for (size_t p = 0; p < s.loadPoints.size(); ++p)
        {
            const std::vector<EqBand>& bands = s.loadPoints[p].bands;
            for (size_t j = 0; j < filterCount; ++j)
            {
                // Filters exist only for some bands, so the column is translated back to the
                // band's index in the point's list.
                const size_t k = static_cast<size_t>(next->equalizerBandIndex[j]);
                if (k < bands.size())
                    next->bandGains[p * filterCount + j] = bands[k].gain;
            }
        }
    }

    // A state published earlier but not yet taken by the audio thread is simply replaced.
    delete pending.exchange(next, std::memory_order_acq_rel);
    return true;
}

// Fills one period of 256 steps and one extra entry equal to the first, which process needs to
// interpolate past step 255. An unknown waveform returns false with out untouched, and adopt then
// keeps the table in use.
bool LoadSimulationProcessor::setLfoWaveform(int32_t waveform, float* out)
{
    constexpr float kInvEMinus1 = 0.5819767f;  // 1 / (e - 1)
    constexpr float kRadiansPerStep = 0.024543693f;  // 2 * pi / 256
    switch (waveform)
    {
    case 0:  // TRIANGLE
        // Four straight quarters: step 32 gives 0.5, 64 gives 1, 96 gives 0.5, 160 gives -0.5 and
        // 192 gives -1.
        for (uint32_t i = 0; i < kTableSize; ++i)
        {
            const float fi = static_cast<float>(i);
            if (i < 64)
                out[i] = fi / 64.0f;
            else if (i < 128)
                out[i] = (128.0f - fi) / 64.0f;
            else if (i < 192)
                out[i] = -(fi - 128.0f) / 64.0f;
            else
                out[i] = (fi - 256.0f) / 64.0f;
        }
        out[kTableSize] = 0.0f;
        return true;
    case 1:  // SINUS
        for (uint32_t i = 0; i <= kTableSize; ++i)
            out[i] = std::sin(static_cast<float>(i) * kRadiansPerStep);
        return true;
    case 2:  // SAWTOOTH
        // Divided by 255, not 256, so that step 255 reaches exactly +1; the fall to -1 takes the
        // single step to the extra entry.
        for (uint32_t i = 0; i < kTableSize; ++i)
            out[i] = 2.0f * static_cast<float>(i) / 255.0f - 1.0f;
        out[kTableSize] = -1.0f;
        return true;
    case 3:  // SQUARE
        // Interpolation turns each edge into a slope one table step wide.
        for (uint32_t i = 0; i < kTableSize; ++i)
            out[i] = i < 128 ? 1.0f : -1.0f;
        out[kTableSize] = 1.0f;
        return true;
    case 4:  // EXPONENT: rises from -1, restarts at +1 half way and falls back
        for (uint32_t i = 0; i < kTableSize; ++i)
        {
            // The second half mirrors the first: steps 64 and 192 both have x = 0.5 and give about
            // -0.245.
            const float x = i < 128 ? static_cast<float>(i) / 128.0f : static_cast<float>(256 - i) / 128.0f;
            out[i] = 2.0f * (std::exp(x) - 1.0f) * kInvEMinus1 - 1.0f;
        }
        out[kTableSize] = -1.0f;
        return true;
    default:
        return false;
    }
}

void LoadSimulationProcessor::buildEqualizer(const std::vector<LoadPoint>& loadPoints, Prepared& prepared)
{
    if (loadPoints.empty())
    {
        // With no points there is nothing to build from, and adopt keeps the filters it has.
        prepared.equalizerRebuilt = false;
        return;
    }
    prepared.equalizerRebuilt = true;
    prepared.equalizerBandIndex.clear();

    // Only bands that some point lifts or cuts get a filter; a band flat everywhere
    // would cost a filter per sample for nothing.
    struct Description
    {
        float frequency;
        float quality;
    };
    std::vector<Description> descriptions;
    // The first point's list sets how many bands are considered; bands that only later points have
    // get no filter.
    const size_t n = loadPoints.front().bands.size();
    for (size_t i = 0; i < n; ++i)
    {
        for (const LoadPoint& point : loadPoints)
        {
            // The first point with a gain at this band supplies frequency and quality, and the
            // break keeps it to one filter per band. With gains {0, 3, 0} and {0, 0, -2} bands 1
            // and 2 get filters, so equalizerBandIndex is {1, 2}.
            if (point.bands.size() > i && point.bands[i].gain != 0.0f)
            {
                descriptions.push_back({point.bands[i].frequency, point.bands[i].quality});
                prepared.equalizerBandIndex.push_back(static_cast<int32_t>(i));
                break;
            }
        }
    }

    Biquad::resizeChain(prepared.equalizer, descriptions.size());
    for (size_t j = 0; j < descriptions.size(); ++j)
    {
        Biquad& f = prepared.equalizer[j];
        f.type = Biquad::Peaking;
        f.frequency = descriptions[j].frequency;
        // Starts flat; computeLoadValues sets the gain for the current load when the state is
        // adopted.
        f.gainDb = 0.0f;
        f.q = descriptions[j].quality;
        f.computeCoefficients();
    }
}

void LoadSimulationProcessor::adoptPending()
{
    // A cheap look first, since this runs in every block and mostly finds nothing. Relaxed order
    // is enough because nothing is read through this pointer.
    if (pending.load(std::memory_order_relaxed) == nullptr)
        return;
    // Acquire pairs with the release in setSettings and makes the contents of the state visible
    // here. The pointer is taken again because a newer state may have replaced the one just seen.
    Prepared* next = pending.exchange(nullptr, std::memory_order_acquire);
    if (!next)
        return;
    adopt(*next);

    // next now holds the replaced buffers; the preparing thread frees them.
    Prepared* head = retired.load(std::memory_order_relaxed);
    // Pushes the state onto the list without waiting. When the list's head changed in between, for
    // instance because freeRetired emptied it, the failed exchange reloads head and the link is
    // set again.
    do
    {
        next->nextRetired = head;
    } while (!retired.compare_exchange_weak(head, next, std::memory_order_release, std::memory_order_relaxed));
}

// Runs on the audio thread, so buffers are swapped rather than assigned: no memory is allocated or
// freed here, and next leaves with the old ones.
void LoadSimulationProcessor::adopt(Prepared& next)
{
    attached = next.settings;
    outputGain = next.outputGain;

    if (next.equalizerRebuilt)
    {
        // Filters kept by the resize carry their state on.
        const size_t kept = std::min(equalizer.filters.size(), next.equalizer.size());
        // The filter memories are handed over by position, not by frequency; starting from zero
        // would make the output jump.
        for (size_t j = 0; j < kept; ++j)
        {
            const Biquad& from = equalizer.filters[j];
            Biquad& to = next.equalizer[j];
            to.x1 = from.x1;
            to.x2 = from.x2;
            to.y1 = from.y1;
            to.y2 = from.y2;
        }
        equalizer.filters.swap(next.equalizer);
        equalizerBandIndex.swap(next.equalizerBandIndex);
    }
    points.swap(next.points);
    bandGains.swap(next.bandGains);

    // Needs the new filters, points, gains and outputGain, so it follows them. The new filters are
    // still flat until this call.
    computeLoadValues();

    // One period per second until the next updateRpm.
    phaseIncrement = static_cast<uint32_t>(4294967296.0f / sampleRate);

    // Copies the extra closing entry as well, so the table stays continuous at the wrap.
    if (next.tableValid)
        std::copy(next.table, next.table + kTableSize + 1, table);

    if (next.lowMaxFrequency != bandDistortion.lowCrossover.frequency)
        setCrossover(bandDistortion.lowCrossover, Biquad::LowPass, next.lowMaxFrequency);
    if (next.midMaxFrequency != bandDistortion.highCrossover.frequency)
        setCrossover(bandDistortion.highCrossover, Biquad::HighPass, next.midMaxFrequency);

    setCurveType(bandDistortion.low, next.lowType);
    setCurveType(bandDistortion.mid, next.midType);
    setCurveType(bandDistortion.high, next.highType);

    invertWet = next.invertWet;
}

void LoadSimulationProcessor::freeRetired()
{
    // Takes the entire list in one step, so the audio thread can start a new one while this one is
    // being deleted.
    Prepared* p = retired.exchange(nullptr, std::memory_order_acquire);
    while (p)
    {
        // The link is read before its owner is deleted.
        Prepared* following = p->nextRetired;
        delete p;
        p = following;
    }
}

void LoadSimulationProcessor::updateLoad()
{
    adoptPending();
    // Repeated even when adoptPending has just done it, because without a pending state nothing
    // else would pick up the new load.
    computeLoadValues();
}

void LoadSimulationProcessor::computeLoadValues()
{
    const size_t count = points.size();
    if (count == 0)
        return;

    // The bracketing points: the first point at or above the load and the one before it.
    // Outside the points' range the nearest point holds.
    size_t i = 0;
    // Relies on points in ascending order of load. A NaN load passes no comparison, so the search
    // runs to the end and the last point holds.
    while (i < count && !(points[i].load >= load))
        ++i;
    size_t lower = 0;
    size_t upper = 0;
    float t = 0.0f;
    if (i == count)
    {
        lower = upper = count - 1;
    }
    else if (i == 0 || points[i].load == load)
    {
        lower = upper = i;
    }
    else
    {
        lower = i - 1;
        upper = i;
        // Between points at 0.2 and 0.6 a load of 0.3 gives t = 0.25, a quarter of the way to the
        // upper point.
        t = (load - points[lower].load) / (points[upper].load - points[lower].load);
        // A NaN quotient fails this test too; the lower point is then used alone.
        if (!(t > 0.0f))
        {
            t = 0.0f;
            upper = lower;
        }
    }

    const PointValues& lo = points[lower];
    const PointValues& up = points[upper];
    auto lerp = [t](float a, float b) { return a + (b - a) * t; };

    oscAmplitudeDb = lerp(lo.lfoAmplitudeDb, up.lfoAmplitudeDb);
    oscOffsetDb = lerp(lo.lfoOffsetDb, up.lfoOffsetDb);

    const size_t filterCount = equalizerBandIndex.size();
    // The gains are read by row and column, so they are used only when the table has a row for
    // each point and a column for each filter.
    if (bandGains.size() == count * filterCount && equalizer.filters.size() == filterCount)
    {
        for (size_t j = 0; j < filterCount; ++j)
        {
            const float g = lerp(bandGains[lower * filterCount + j], bandGains[upper * filterCount + j]);
            Biquad& f = equalizer.filters[j];
            // The coefficients are recomputed only for a gain that moved.
            if (g != f.gainDb)
            {
                f.gainDb = g;
                f.computeCoefficients();
            }
        }
    }

    setCurveDrive(bandDistortion.low, lerp(lo.driveLow, up.driveLow));
    setCurveDrive(bandDistortion.mid, lerp(lo.driveMid, up.driveMid));
    setCurveDrive(bandDistortion.high, lerp(lo.driveHigh, up.driveHigh));

    // Decibels to a factor: -20 dB gives 0.1. The result scales both paths, so with outputGain 1
    // and a dry share of 0.5 dryGain is 0.05.
    const float gain = std::pow(10.0f, lerp(lo.gainDb, up.gainDb) * 0.05f) * outputGain;
    dryGain = gain * lerp(lo.dry, up.dry);
    wetGain = gain * lerp(lo.wet, up.wet);
}

void LoadSimulationProcessor::updateRpm(float rpm)
{
    adoptPending();
    if (!attached)
        return;
    // Each value is loaded once, so the whole calculation uses the same one even if it is changed
    // meanwhile.
    const float fadeStartRpm = loadSharedValue(attached->fadeStartRpm);
    const float fadeEndRpm = loadSharedValue(attached->fadeEndRpm);
    const float fadeMinScale = loadSharedValue(attached->fadeMinScale);
    // An engine at rest or a negative fade limit turns the fade off; the phase step keeps its last
    // value.
    if (rpm <= 0.0f || fadeStartRpm < 0.0f || fadeEndRpm < 0.0f)
    {
        oscFadeScale = 1.0f;
        return;
    }

    // 2.1333334 = 256 / 120: table steps per second for one period per crankshaft half
    // turn, times the harmonic; 16777216 = 2^24 scales to 8.24 fixed point.
    const float harmonic = static_cast<float>(static_cast<uint32_t>(loadSharedValue(attached->harmonic)));
    // With harmonic 1 and 3000 rpm the table advances 6400 steps a second, which is 25 periods of
    // 256 steps; at 44100 Hz that is about 0.145 steps per sample before scaling.
    phaseIncrement = phaseStepOf(harmonic * rpm * 2.1333334f / sampleRate * 16777216.0f);

    if (rpm <= fadeStartRpm)
    {
        // The scale multiplies decibels, so 0 means no gain change from the oscillator, not
        // silence.
        oscFadeScale = fadeMinScale;
    }
    else if (rpm >= fadeEndRpm)
    {
        oscFadeScale = 1.0f;
    }
    else
    {
        const float span = fadeEndRpm - fadeStartRpm;
        const float position = span != 0.0f ? (rpm - fadeStartRpm) / span : 0.0f;
        // Fading from 1000 to 3000 rpm with a minimum of 0.2, 2000 rpm is half way and gives 0.2 +
        // 0.8 * 0.5 = 0.6.
        oscFadeScale = fadeMinScale + (1.0f - fadeMinScale) * position;
    }
}

void LoadSimulationProcessor::process(float* samples, uint32_t count)
{
    adoptPending();
    if (!attached)
        return;
    // The mix would return the input unchanged, so all stages are skipped; filters and phase stand
    // still meanwhile.
    if (wetGain == 0.0f && dryGain == 1.0f)
        return;

    // The live settings are read once per call, so a change made during a block takes effect from
    // the next one.
    const float inputGain = loadSharedValue(attached->inputGain);
    const bool distortionFirst = loadSharedValue(attached->distortionBeforeEqualizer);
    const bool oscillating =
        loadSharedValue(attached->lfoEnabled) && (oscAmplitudeDb != 0.0f || oscOffsetDb != 0.0f);
    constexpr float kFractionScale = 1.0f / 16777216.0f;
    // Holds until the function returns. Decaying filter feedback ends in subnormal numbers, which
    // many processors handle far more slowly.
    const SubnormalsFlushed flushed;

    // The stages run one after the other over a chunk of the block, each stage over all of
    // its samples at once; the input stays in samples for the dry path.
    constexpr uint32_t kChunk = 1024;
    // A fixed buffer on the stack avoids allocating on the audio thread.
    float wet[kChunk];
    for (uint32_t start = 0; start < count; start += kChunk)
    {
        float* const x0 = samples + start;
        // A block of 2500 samples is handled as 1024, 1024 and 452.
        const uint32_t m = std::min(count - start, kChunk);
        for (uint32_t n = 0; n < m; ++n)
            wet[n] = x0[n] * inputGain;
        // The order is audible because distortion is not linear: an equalizer in front changes
        // what gets distorted, one behind also shapes the added harmonics.
        if (distortionFirst)
        {
            bandDistortion.processBlock(wet, m);
            equalizer.processBlock(wet, m);
        }
        else
        {
            equalizer.processBlock(wet, m);
            bandDistortion.processBlock(wet, m);
        }
        if (oscillating)
        {
            for (uint32_t n = 0; n < m; ++n)
            {
                // The top 8 bits select the table step and the lower 24 are the fraction. Phase
                // 0x40800000 gives i = 64 and f = 0.5, half way between entries 64 and 65; i = 255
                // reads the extra entry.
                const uint32_t i = phase >> 24;
                const float f = static_cast<float>(phase & 0xFFFFFFu) * kFractionScale;
                const float v = table[i] + (table[i + 1] - table[i]) * f;
                // Unsigned overflow wraps to the start of the period, so no reset is needed, and
                // the phase carries on across blocks.
                phase += phaseIncrement;
                // 10^(dB / 20)
                wet[n] *= std::exp((v * oscAmplitudeDb + oscOffsetDb) * oscFadeScale * 0.05f * kLn10);
            }
        }
        // Subtracting the wet part flips its polarity against the dry one. x0 still holds the
        // input here, since the stages above wrote only to wet.
        if (invertWet)
        {
            for (uint32_t n = 0; n < m; ++n)
                x0[n] = dryGain * x0[n] - wetGain * wet[n];
        }
        else
        {
            for (uint32_t n = 0; n < m; ++n)
                x0[n] = dryGain * x0[n] + wetGain * wet[n];
        }
    }

    // A NaN or infinity that reached a filter (from the input or from extreme settings)
    // would otherwise stay in its feedback path and silence the sound for good.
    equalizer.flushNonFiniteState();
    bandDistortion.flushNonFiniteState();
}
