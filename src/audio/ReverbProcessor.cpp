/*
 * Turns blocks of mono samples into four channels of reverb. The constructor sizes the delay lines
 * for the sample rate and runs apply with everything forced; update runs it again and recomputes
 * only what a changed value feeds. In process each sample passes both shelves into the main line,
 * whose nearer tap feeds the early reflections and whose farther tap feeds the four late lines.
 * The delay lines share one running counter, masked to each buffer's size, so none keeps a
 * position of its own. The applied values serve both as the comparison base for the next update
 * and as the output gains.
 */
#include "audio/ReverbProcessor.h"

#include "base/SubnormalsFlushed.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kPi = 3.14159265358979323846;

// Just above the longest delay asked of the main line, 0.3 s of reflections plus 0.1 s of late
// delay. At 48000 Hz that is 19248 samples for a tap of about 19200.
constexpr float kMainSeconds = 0.401f;
// Must stay above the last early tap, 0.0797 s, or tap() would shorten that tap.
constexpr float kEarlySeconds = 0.0807f;
constexpr float kLateSeconds[ReverbProcessor::kLateLineCount] = {0.11f, 0.15f, 0.2305f, 0.34f};
// Likewise just above the last decorrelation tap, 0.0495 s.
constexpr float kDecorrelationSeconds = 0.0505f;
constexpr float kDecorrelationTapSeconds[ReverbProcessor::kDecorrelationTapCount] = {0.0165f, 0.033f, 0.0495f};

// The early reflections: delay (seconds) and weight of each tap.
constexpr float kEarlyTapSeconds[ReverbProcessor::kEarlyTapCount] = {
    0.0043f, 0.0215f, 0.0225f, 0.0268f, 0.027f,  0.0298f, 0.0458f, 0.0485f, 0.0572f,
    0.0587f, 0.0595f, 0.0612f, 0.0707f, 0.0708f, 0.0726f, 0.0741f, 0.0753f, 0.0797f};
// Weight k belongs to delay k in the table above, so the two must be edited together.
constexpr float kEarlyTapWeights[ReverbProcessor::kEarlyTapCount] = {
    0.841f, 0.504f, 0.491f, 0.379f, 0.38f,  0.346f, 0.289f, 0.272f, 0.192f,
    0.193f, 0.217f, 0.181f, 0.18f,  0.181f, 0.176f, 0.142f, 0.167f, 0.134f};

// Longest reflections delay and longest late delay (beyond the reflections), seconds.
constexpr float kMaxReflectionsDelay = 0.3f;
constexpr float kMinReflectionsDelay = 0.0001f;
constexpr float kMaxLateDelay = 0.1f;

// What a decay means: the level falls by 60 dB (a factor 0.001) over the decay time.
constexpr double kDecayFactor = 0.001;

// Below this HF reference (cos w above it) the damping formula loses its precision.
constexpr double kMaxCosine = 0.99;

ReverbParameters initialValues()
{
    ReverbParameters v;
    v.gain = 0.32f;
    v.gainHF = 0.89f;
    v.gainLF = 0.0f;
    v.decayTime = 1.49f;
    v.decayHFRatio = 0.83f;
    v.reflectionsGain = 0.05f;
    v.reflectionsDelay = 0.007f;
    v.lateReverbGain = 1.26f;
    v.lateReverbDelay = 0.011f;
    v.HFReference = 5000.0f;
    v.LFReference = 250.0f;
    return v;
}

// Smallest power of two not below n: 0 and 1 give 1, 19248 gives 32768. n must not exceed 2^31,
// the largest power a uint32_t holds.
uint32_t nextPowerOfTwo(uint32_t n)
{
    uint32_t size = 1;
    while (size < n)
        size <<= 1;
    return size;
}

float atLeastMinDecay(float value)
{
    // Written as >= so that a NaN, which fails every comparison, also becomes the minimum.
    return value >= ReverbProcessor::kMinDecay ? value : ReverbProcessor::kMinDecay;
}
}

void ReverbProcessor::DelayLine::init(float seconds, float sampleRate)
{
    length = static_cast<uint32_t>(static_cast<int32_t>(seconds * sampleRate));
    // A length of 0 still gets one slot, so the mask is 0 and reads and writes stay inside the
    // buffer.
    const uint32_t size = nextPowerOfTwo(std::max<uint32_t>(length, 1));
    buffer.assign(size, 0.0f);
    mask = size - 1;
}

uint32_t ReverbProcessor::DelayLine::tap(float seconds, float sampleRate) const
{
    const uint32_t samples = static_cast<uint32_t>(seconds * sampleRate);
    // The limit of length - 1 keeps a tap off the slot just written when the length is itself a
    // power of two. The test for 0 stops the unsigned subtraction from wrapping.
    return length > 0 ? std::min(samples, length - 1) : 0;
}

void ReverbProcessor::DelayLine::clear()
{
    std::fill(buffer.begin(), buffer.end(), 0.0f);
}

// The low and high shelf of the Audio EQ Cookbook with shelf slope 1, where
// alpha = sin(w0) / sqrt(2); A = sqrt(gain), so that the shelf's own gain is `gain`.
void ReverbProcessor::Shelf::set(bool high, float sampleRate, float frequency, float gain)
{
    const double w0 = 2.0 * kPi * std::max(frequency, 2.0f) / sampleRate;
    const double cosW = std::cos(w0);
    const double alpha = std::sin(w0) / std::sqrt(2.0);
    // The shelf reaches A squared, so a gain of 0.25 uses A = 0.5. At gain 1 the b and a
    // coefficients come out equal in both branches and the signal passes unchanged.
    const double a = std::sqrt(static_cast<double>(gain));
    const double rootAlpha = 2.0 * std::sqrt(a) * alpha;
    double nb0, nb1, nb2, na0, na1, na2;
    if (high)
    {
        nb0 = a * ((a + 1.0) + (a - 1.0) * cosW + rootAlpha);
        nb1 = -2.0 * a * ((a - 1.0) + (a + 1.0) * cosW);
        nb2 = a * ((a + 1.0) + (a - 1.0) * cosW - rootAlpha);
        na0 = (a + 1.0) - (a - 1.0) * cosW + rootAlpha;
        na1 = 2.0 * ((a - 1.0) - (a + 1.0) * cosW);
        na2 = (a + 1.0) - (a - 1.0) * cosW - rootAlpha;
    }
    else
    {
        nb0 = a * ((a + 1.0) - (a - 1.0) * cosW + rootAlpha);
        nb1 = 2.0 * a * ((a - 1.0) - (a + 1.0) * cosW);
        nb2 = a * ((a + 1.0) - (a - 1.0) * cosW - rootAlpha);
        na0 = (a + 1.0) + (a - 1.0) * cosW + rootAlpha;
        na1 = -2.0 * ((a - 1.0) + (a + 1.0) * cosW);
        na2 = (a + 1.0) + (a - 1.0) * cosW - rootAlpha;
    }
    // Only the coefficients are replaced; the filter's past inputs and outputs stay, so a change
    // during playback carries on from the current signal.
    b0 = static_cast<float>(nb0 / na0);
    b1 = static_cast<float>(nb1 / na0);
    b2 = static_cast<float>(nb2 / na0);
    a1 = static_cast<float>(na1 / na0);
    a2 = static_cast<float>(na2 / na0);
}

ReverbProcessor::ReverbProcessor(float sampleRate) : m_sampleRate(sampleRate)
{
    // Each line is sized before its taps are computed, because tap() limits them to the line's
    // length; apply comes last, as it needs the main and late lengths.
    m_main.init(kMainSeconds, sampleRate);
    m_early.init(kEarlySeconds, sampleRate);
    for (uint32_t k = 0; k < kEarlyTapCount; ++k)
        m_earlyTaps[k] = m_early.tap(kEarlyTapSeconds[k], sampleRate);
    for (uint32_t k = 0; k < kLateLineCount; ++k)
        m_late[k].line.init(kLateSeconds[k], sampleRate);
    m_decorrelation.init(kDecorrelationSeconds, sampleRate);
    for (uint32_t k = 0; k < kDecorrelationTapCount; ++k)
        m_decorrelationTaps[k] = m_decorrelation.tap(kDecorrelationTapSeconds[k], sampleRate);
    apply(initialValues(), true);
}

void ReverbProcessor::update(const ReverbParameters& values)
{
    apply(values, false);
}

// Compares the raw values, before any clamping, with those applied last. Plain gains such as
// reflectionsGain need no step here, since process reads them from m_applied.
void ReverbProcessor::apply(const ReverbParameters& v, bool all)
{
    const ReverbParameters& old = m_applied;
    const float r = m_sampleRate;

    const float reflectionsDelay = std::min(std::max(v.reflectionsDelay, kMinReflectionsDelay), kMaxReflectionsDelay);
    const bool reflectionsChanged = all || v.reflectionsDelay != old.reflectionsDelay;
    if (reflectionsChanged)
        m_reflectionsTap = m_main.tap(reflectionsDelay, r);
    if (reflectionsChanged || v.lateReverbDelay != old.lateReverbDelay)
    {
        // The late delay counts from the reflections, so a change to either delay moves this tap.
        // With 0.007 s and 0.011 s at 48000 Hz it lies about 864 samples back.
        m_lateTap = m_main.tap(std::min(v.lateReverbDelay, kMaxLateDelay) + reflectionsDelay, r);
        // What the line holds was delayed for the old taps.
        m_main.clear();
    }

    const bool decayTimeChanged = all || v.decayTime != old.decayTime;
    if (decayTimeChanged)
    {
        double meanLength = 0.0;
        for (const LateLine& late : m_late)
            meanLength += late.line.length;
        meanLength /= kLateLineCount;
        // e is the level left after one pass through a line of average length. The lines average
        // about 0.2076 s, so a decay of 1.49 s gives e near 0.38 and an input gain near 0.92,
        // while 10.05 s gives about 0.87 and 0.50: the longer sound builds up, the less is let in.
        const double e = std::pow(kDecayFactor, meanLength / (atLeastMinDecay(v.decayTime) * r));
        m_lateInputGain = static_cast<float>(std::sqrt(1.0 - e * e));
    }
    if (decayTimeChanged || v.decayHFRatio != old.decayHFRatio || v.HFReference != old.HFReference)
        computeDecay(v.decayTime, v.decayHFRatio, v.HFReference);

    if (all || v.gainHF != old.gainHF || v.HFReference != old.HFReference)
        m_highShelf.set(true, r, v.HFReference, v.gainHF);
    if (all || v.gainLF != old.gainLF || v.LFReference != old.LFReference)
        m_lowShelf.set(false, r, v.LFReference, v.gainLF);

    // Has to come last, because old refers to this same object and the comparisons above need the
    // previous values.
    m_applied = v;
}

// Feedback gain of each late line so that its loop falls by 60 dB over the decay time,
// and, for a decay HF ratio below 1, the coefficient c of its one-pole low-pass
// y = (1 - c) g x + c y that makes the loop fall 60 dB over decayTime * ratio at the HF
// reference: the pole whose gain at w is sqrt(G) relative to DC.
void ReverbProcessor::computeDecay(float decayTime, float decayHFRatio, float HFReference)
{
    const double r = m_sampleRate;
    const double w = 2.0 * kPi * HFReference / r;
    const double cosW = std::cos(w);
    // At 48000 Hz this limit lies near 1081 Hz; for a lower reference no gain is updated.
    if (cosW > kMaxCosine)
        return;
    const double t = atLeastMinDecay(decayTime);
    const double q = atLeastMinDecay(decayHFRatio);
    for (LateLine& late : m_late)
    {
        const double length = late.line.length;
        // For the 0.11 s line and a decay of 1.49 s, g is about 0.60; about 13.5 passes then bring
        // the level to 0.001.
        const double g = std::pow(kDecayFactor, length / (r * t));
        late.feedback = static_cast<float>(g);
        if (q >= 1.0)
            continue;
        // The square of the extra loss wanted at the HF reference. With the same line and a ratio
        // of 0.83 it is about 0.81.
        const double big = std::pow(kDecayFactor, 2.0 * length / (r * t * q)) / (g * g);
        double c = 0.0;
        if (!(big >= 0.9999))
        {
            const double f = 2.0 * (big * cosW - 1.0);
            // Solves (1 - big) c^2 + f c + (1 - big) = 0. The two roots multiply to 1, and this
            // one is below 1, which keeps the filter stable. For big 0.81 and 5000 Hz at 48000 Hz,
            // c is about 0.29.
            c = (-f - std::sqrt(f * f - 4.0 * (1.0 - big) * (1.0 - big))) / (2.0 * (1.0 - big));
        }
        late.damping = static_cast<float>(std::min(c, 0.98));
    }
}

void ReverbProcessor::process(const float* input, float* output, uint32_t frames)
{
    // Kept for the whole block: feedback tails fade towards zero, where subnormal floats are slow
    // on many processors.
    const SubnormalsFlushed flushed;
    const float gain = m_applied.gain;
    const float reflectionsGain = m_applied.reflectionsGain;
    const float lateGain = m_applied.lateReverbGain;
    const float lateInputGain = m_lateInputGain;
    const uint32_t reflectionsTap = m_reflectionsTap;
    const uint32_t lateTap = m_lateTap;
    LateLine& l1 = m_late[0];
    LateLine& l2 = m_late[1];
    LateLine& l3 = m_late[2];
    LateLine& l4 = m_late[3];
    // The counter may wrap past 2^32: buffer sizes are powers of two, so masked positions and the
    // differences n - delay run on without a jump.
    uint32_t n = m_counter;

    for (uint32_t i = 0; i < frames; ++i, ++n)
    {
        const float x = m_lowShelf.filter(m_highShelf.filter(input[i]));
        m_main.write(n, x);

        // Early reflections, added back into the main line for the late reverb to take.
        m_early.write(n, m_main.read(n, reflectionsTap));
        float early = 0.0f;
        for (uint32_t k = 0; k < kEarlyTapCount; ++k)
            early += kEarlyTapWeights[k] * m_early.read(n, m_earlyTaps[k]);
        early *= reflectionsGain;
        // The early line has already taken this slot's sample, so the reflections do not feed
        // themselves.
        m_main.buffer[(n - reflectionsTap) & m_main.mask] += early;

        // Late reverb.
        const float s = m_main.read(n, lateTap) * lateInputGain;
        m_decorrelation.write(n, s);
        // The late lines are read at their full length before they are written. If a length were a
        // power of two, the slot read would be the one about to be overwritten.
        const float o1 = l1.line.read(n, l1.line.length);
        const float o2 = l2.line.read(n, l2.line.length);
        const float o3 = l3.line.read(n, l3.line.length);
        const float o4 = l4.line.read(n, l4.line.length);
        const float t1 = m_decorrelation.read(n, m_decorrelationTaps[0]);
        const float t2 = m_decorrelation.read(n, m_decorrelationTaps[1]);
        const float t3 = m_decorrelation.read(n, m_decorrelationTaps[2]);
        // The first line takes the input directly and the others take it about 16.5, 33 and 49.5
        // ms later, so that they do not all start together.
        l1.state = (1.0f - l1.damping) * l1.feedback * (s + o1) + l1.damping * l1.state;
        l2.state = (1.0f - l2.damping) * l2.feedback * (t1 + o2) + l2.damping * l2.state;
        l3.state = (1.0f - l3.damping) * l3.feedback * (t2 + o3) + l3.damping * l3.state;
        l4.state = (1.0f - l4.damping) * l4.feedback * (t3 + o4) + l4.damping * l4.state;
        // Subtracting half the sum from each state keeps the total energy: states 1, 0, 0, 0
        // become 0.5 and three times -0.5, whose squares add up to 1. Only feedback and damping
        // therefore make the loop decay. Each result then goes to a different line from the one
        // its state came from.
        const float u = -0.5f * (l1.state + l2.state + l3.state + l4.state);
        const float late0 = l3.state + u;
        const float late1 = l1.state + u;
        const float late2 = l4.state + u;
        const float late3 = l2.state + u;
        l1.line.write(n, late0);
        l2.line.write(n, late1);
        l3.line.write(n, late2);
        l4.line.write(n, late3);

        float* out = output + static_cast<size_t>(i) * kOutputChannels;
        out[0] = (late0 * lateGain + early) * gain;
        out[1] = (late1 * lateGain + early) * gain;
        out[2] = (late2 * lateGain + early) * gain;
        out[3] = (late3 * lateGain + early) * gain;
    }
    m_counter = n;
}
