/*
 * Checks windowed magnitude spectra and cross-correlations from FFTUtil against closed-form
 * values, a direct summation and the output of newly built objects. The small helpers wrap the two
 * operations, and their fresh variants build an object per call, so their results cannot depend on
 * cached plans. Tests that reuse one object compare it exactly with those references, after size
 * changes, after a failed plan and while another thread rebuilds plans too. The failure tests
 * first run a good call, so that there is a cache for the bad size to disturb.
 */
#include "synthesis/FFTUtil.h"

#include "support/CapturedLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The captured log is compared as a whole, so these texts must match to the last character,
// including the full stop that follows the newline.
const std::string kR2CPlanError = "Error: FFTUtil::createForwardR2CPlan: Unable to create plan\n.";
const std::string kSpectrumPlanError = "Error: FFTUtil::computeFFT: Unable to create plan\n.";
const std::string kCorrelationPlanError = "Error: FFTUtil::computeAudioCrossCorrelation: Unable to create plan\n.";

const double kPi = 3.14159265358979323846;

// A fixed seed makes the samples repeatable within a build, and different seeds give the tests
// unrelated signals. A count of 0 gives an empty block.
std::vector<float> noise(int count, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> distribution(-1.0f, 1.0f);
    std::vector<float> samples(static_cast<size_t>(count));
    for (float& sample : samples)
        sample = distribution(generator);
    return samples;
}

std::vector<float> spectrum(FFTUtil& fft, const std::vector<float>& data, int fftSize)
{
    // The fill of -1 is a value no magnitude can have, so a bin left unwritten shows up in the
    // comparisons. The size must not be negative here: it would turn into a huge vector length,
    // which is why the failed-plan test calls computeFFT directly.
    std::vector<float> magnitudes(static_cast<size_t>(fftSize / 2), -1.0f);
    fft.computeFFT(data.data(), static_cast<int>(data.size()), fftSize, magnitudes.data());
    return magnitudes;
}

std::vector<float> freshSpectrum(const std::vector<float>& data, int fftSize)
{
    FFTUtil fft;
    return spectrum(fft, data, fftSize);
}

std::vector<float> correlation(FFTUtil& fft, int count, const std::vector<float>& a, const std::vector<float>& b)
{
    // Starting empty means that the length of the result comes from the call alone.
    std::vector<float> out;
    fft.computeAudioCrossCorrelation(count, a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                                     out);
    return out;
}

std::vector<float> freshCorrelation(int count, const std::vector<float>& a, const std::vector<float>& b)
{
    FFTUtil fft;
    return correlation(fft, count, a, b);
}

// Sum of the Hann window of length n, w[i] = (1 - cos(2 pi i / (n - 1))) / 2.
double hannSum(int n)
{
    // The sum comes to (n - 1) / 2, for example 511.5 for n = 1024. n must be at least 2, since n
    // = 1 would divide zero by zero.
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += 0.5 * (1.0 - std::cos(2.0 * kPi * i / (n - 1)));
    return sum;
}

size_t indexOfLargest(const std::vector<float>& values)
{
    // The first of several equal maxima wins, and an empty vector gives 0, so callers check the
    // size separately where it matters.
    return static_cast<size_t>(std::max_element(values.begin(), values.end()) - values.begin());
}
}

TEST(FFTUtilSpectrumTest, ConstantBlockHasItsLargestMagnitudeInBinZero)
{
    const int size = 1024;
    // With 0.5 at each sample the expected bin 0 is 0.5 * 511.5 = 255.75. The window spreads part
    // of the constant into bin 1, but less than stays in bin 0.
    const std::vector<float> data(size, 0.5f);

    const std::vector<float> magnitudes = freshSpectrum(data, size);

    ASSERT_EQ(magnitudes.size(), size_t(size / 2));
    EXPECT_EQ(indexOfLargest(magnitudes), 0u);
    // Not normalised: bin 0 is the windowed sum of the block.
    EXPECT_NEAR(magnitudes[0], 0.5 * hannSum(size), 1e-4 * magnitudes[0]);
}

TEST(FFTUtilSpectrumTest, SineAtBinFrequencyPeaksAtThatBinWithHalfTheWindowedAmplitude)
{
    struct Case
    {
        int size;
        int bin;
        float amplitude;
    };
    // The first case expects 1.0 * 0.5 * 511.5 = 255.75 in bin 37. In the last one, 256 samples
    // give 128 bins, so 127 is the highest bin returned.
    const Case cases[] = {{1024, 37, 1.0f}, {4096, 300, 0.25f}, {16384, 5000, 0.8f}, {256, 127, 2.0f}};

    for (const Case& c : cases)
    {
        std::vector<float> data(static_cast<size_t>(c.size));
        // The block holds a whole number of cycles, so the peak falls exactly on the bin and only
        // the window spreads it to the neighbours.
        for (int i = 0; i < c.size; ++i)
            data[i] = c.amplitude * static_cast<float>(std::sin(2.0 * kPi * c.bin * i / c.size));

        const std::vector<float> magnitudes = freshSpectrum(data, c.size);

        // A sine of amplitude A under window w peaks at A/2 * sum(w), about A (N - 1) / 4.
        const double expected = c.amplitude * 0.5 * hannSum(c.size);
        EXPECT_EQ(indexOfLargest(magnitudes), size_t(c.bin)) << "size " << c.size;
        EXPECT_NEAR(magnitudes[c.bin], expected, 2e-3 * expected) << "size " << c.size << ", bin " << c.bin;
    }
}

TEST(FFTUtilSpectrumTest, WindowSilencesTheFirstSampleAndKeepsTheMiddle)
{
    // The size is even, so the window's centre lies between two samples, at 255.5. Sample 256
    // therefore has a weight just under 1, which is why it is computed below.
    const int size = 512;
    std::vector<float> first(size, 0.0f);
    first[0] = 1.0f;
    std::vector<float> last(size, 0.0f);
    last[size - 1] = 1.0f;
    std::vector<float> middle(size, 0.0f);
    middle[size / 2] = 1.0f;

    const std::vector<float> fromFirst = freshSpectrum(first, size);
    const std::vector<float> fromLast = freshSpectrum(last, size);
    const std::vector<float> fromMiddle = freshSpectrum(middle, size);

    // An impulse's spectrum is flat at the window's weight for that sample.
    const float middleWeight = static_cast<float>(0.5 * (1.0 - std::cos(2.0 * kPi * (size / 2) / (size - 1))));
    for (int k = 0; k < size / 2; ++k)
    {
        // The first weight is exactly zero because cos(0) is exactly 1, so equality holds. The
        // last weight depends on a rounded cos(2 pi), hence only an upper bound.
        ASSERT_EQ(fromFirst[k], 0.0f) << "bin " << k;
        ASSERT_LT(fromLast[k], 1e-6f) << "bin " << k;
        ASSERT_NEAR(fromMiddle[k], middleWeight, 1e-5f) << "bin " << k;
    }
}

TEST(FFTUtilSpectrumTest, ShortBlocksAreZeroFilledAndLongBlocksCut)
{
    const int size = 1024;
    // The counts sit on both sides of the size and on it, where an off-by-one in filling or
    // cutting would show: 1023, 1024 and 1025.
    const int counts[] = {1, 300, size - 1, size, size + 1, 3000};

    for (int count : counts)
    {
        const std::vector<float> data = noise(count, 7);
        // The min keeps the end iterator inside data for short blocks, and the resize then
        // supplies the zeros. Both calls transform the same 1024 values, so the results are
        // compared exactly.
        std::vector<float> adjusted(data.begin(), data.begin() + std::min(count, size));
        adjusted.resize(size, 0.0f);

        EXPECT_EQ(freshSpectrum(data, size), freshSpectrum(adjusted, size)) << "count " << count;
    }
}

TEST(FFTUtilSpectrumTest, FailedPlanLeavesMagnitudesUntouchedAndTheNextCallRebuilds)
{
    const int size = 1024;
    const std::vector<float> data = noise(size, 11);
    FFTUtil fft;
    // This fills the cache with a working plan for 1024. Without it the last spectrum call would
    // be a first build and would prove nothing about recovery.
    spectrum(fft, data, size);

    // No plan exists for a non-positive length.
    CapturedLog log;
    std::vector<float> magnitudes(4, 7.0f);
    fft.computeFFT(data.data(), size, -2, magnitudes.data());

    EXPECT_EQ(log.errors, kR2CPlanError + kSpectrumPlanError);
    EXPECT_EQ(magnitudes, std::vector<float>(4, 7.0f));
    // The failed rebuild must not leave the old size cached over freed buffers.
    EXPECT_EQ(spectrum(fft, data, size), freshSpectrum(data, size));
    EXPECT_EQ(log.errors, kR2CPlanError + kSpectrumPlanError);
}

namespace
{
// Cross-correlation by its definition: out[j] = sum of a[i + L] * b[i], L = j - (count - 1),
// on a and b zero-filled or cut to count.
std::vector<double> directCorrelation(int count, std::vector<float> a, std::vector<float> b)
{
    // The vectors are taken by value, so the caller's data keeps its length.
    a.resize(static_cast<size_t>(count), 0.0f);
    b.resize(static_cast<size_t>(count), 0.0f);
    std::vector<double> out(static_cast<size_t>(2 * count - 1), 0.0);
    for (int j = 0; j < 2 * count - 1; ++j)
    {
        // Lags run from -(count - 1) to count - 1. With count = 3, index 0 is lag -2 and holds
        // only a[0] * b[2], while index 2 is lag 0. Pairs outside the range are skipped, so
        // nothing wraps around.
        const int lag = j - (count - 1);
        for (int i = 0; i < count; ++i)
        {
            if (i + lag >= 0 && i + lag < count)
                out[j] += static_cast<double>(a[i + lag]) * b[i];
        }
    }
    return out;
}
}

TEST(FFTUtilCorrelationTest, MatchesTheDirectSumAtEveryLag)
{
    struct Case
    {
        int count;
        int aCount;
        int bCount;
    };
    // Inputs are padded and cut independently: {50, 10, 70} fills a with zeros and cuts b. In
    // {255, 300, 0} b is empty, so each expected value is 0.
    const Case cases[] = {
        {1, 1, 1},    {2, 2, 2},     {37, 37, 37},  {64, 64, 20}, // shorter b
        {50, 80, 50}, {50, 10, 70}, {255, 300, 0}, {1000, 1000, 999},
    };

    for (const Case& c : cases)
    {
        const std::vector<float> a = noise(c.aCount, 1);
        const std::vector<float> b = noise(c.bCount, 2);
        FFTUtil fft;
        // Stale contents must be replaced, not appended to. For count 2 the result also has 3
        // elements, so there only the values reveal an output left as it was.
        std::vector<float> out(3, 42.0f);
        fft.computeAudioCrossCorrelation(c.count, a.data(), c.aCount, b.data(), c.bCount, out);

        const std::vector<double> expected = directCorrelation(c.count, a, b);
        ASSERT_EQ(out.size(), size_t(2 * c.count - 1)) << "count " << c.count;
        for (size_t j = 0; j < out.size(); ++j)
            ASSERT_NEAR(out[j], expected[j], 1e-4 * c.count) << "count " << c.count << ", index " << j;
    }
}

TEST(FFTUtilCorrelationTest, DelayedCopyPeaksAtCountMinusOneMinusTheDelay)
{
    const int count = 2000;
    const std::vector<float> a = noise(count, 3);
    const int delays[] = {0, 1, 17, 250, 1500};

    for (int delay : delays)
    {
        std::vector<float> b(static_cast<size_t>(count), 0.0f);
        // Since b[i] equals a[i - delay], the products line up at lag -delay. A delay of 17 thus
        // peaks at index 2000 - 1 - 17 = 1982.
        for (int i = delay; i < count; ++i)
            b[i] = a[i - delay];

        const std::vector<float> out = freshCorrelation(count, a, b);

        double energy = 0.0;
        // Only the first count - delay samples of a survive in b, so the peak is the energy of
        // those alone: 500 samples for a delay of 1500.
        for (int i = 0; i < count - delay; ++i)
            energy += static_cast<double>(a[i]) * a[i];
        ASSERT_EQ(out.size(), size_t(2 * count - 1));
        EXPECT_EQ(indexOfLargest(out), size_t(count - 1 - delay)) << "delay " << delay;
        EXPECT_NEAR(out[count - 1 - delay], energy, 1e-4 * energy) << "delay " << delay;
    }
}

TEST(FFTUtilCorrelationTest, FailedPlanLeavesOutUntouchedAndTheNextCallRebuilds)
{
    const int count = 64;
    const std::vector<float> a = noise(count, 4);
    const std::vector<float> b = noise(count, 5);
    FFTUtil fft;
    correlation(fft, count, a, b);

    // A count of 0 asks for transforms of length -1, which no plan can have.
    CapturedLog log;
    std::vector<float> out(3, 42.0f);
    fft.computeAudioCrossCorrelation(0, a.data(), count, b.data(), count, out);

    // Three plan errors precede the operation's own message, so a first failed plan does not stop
    // the attempts at the other two.
    EXPECT_EQ(log.errors, kR2CPlanError + kR2CPlanError + kR2CPlanError + kCorrelationPlanError);
    EXPECT_EQ(out, std::vector<float>(3, 42.0f));
    // The failed rebuild must not leave the old length cached over freed buffers.
    EXPECT_EQ(correlation(fft, count, a, b), freshCorrelation(count, a, b));
}

// One object called with changing sizes, both operations interleaved, must give what a
// fresh object gives for every call: each cache is rebuilt on a size change, kept on a
// repeat, and left alone by the other operation.
TEST(FFTUtilCacheTest, ReusedObjectGivesTheResultsOfFreshObjects)
{
    struct Step
    {
        bool spectrum;
        // The transform length for a spectrum step, the count for a correlation step.
        int size;
    };
    const Step steps[] = {
        {true, 1024},  {true, 1024},  {false, 100}, {true, 1024}, {false, 100}, {true, 16384}, {true, 16384},
        {false, 333},  {true, 256},   {false, 333}, {false, 100}, {true, 1024}, {true, 131072},
    };
    // The noise is longer than the largest transform, 131072, so no spectrum step is zero-filled.
    // The 500 samples of other likewise exceed the largest correlation count, 333.
    const std::vector<float> data = noise(200000, 6);
    const std::vector<float> other = noise(500, 8);

    FFTUtil fft;
    for (const Step& step : steps)
    {
        if (step.spectrum)
        {
            EXPECT_EQ(spectrum(fft, data, step.size), freshSpectrum(data, step.size)) << "spectrum " << step.size;
        }
        else
        {
            EXPECT_EQ(correlation(fft, step.size, data, other), freshCorrelation(step.size, data, other))
                << "correlation " << step.size;
        }
    }
}

// FFTW's planner is shared by the whole process: two objects on two threads that keep
// changing sizes create and destroy plans at the same time.
TEST(FFTUtilThreadTest, ObjectsOnTwoThreadsRebuildConcurrently)
{
    const int spectrumSizes[] = {256, 1024, 512, 2048, 128};
    const int correlationCounts[] = {31, 100, 64};
    const std::vector<float> data = noise(4096, 9);
    const std::vector<float> other = noise(4096, 10);

    // The references are computed before the threads start and are only read afterwards, so the
    // workers can share them without a lock.
    std::vector<std::vector<float>> expectedSpectra;
    for (int size : spectrumSizes)
        expectedSpectra.push_back(freshSpectrum(data, size));
    std::vector<std::vector<float>> expectedCorrelations;
    for (int count : correlationCounts)
        expectedCorrelations.push_back(freshCorrelation(count, data, other));

    const int iterations = 400;
    std::atomic<int> ready{0};
    auto work = [&](int offset, int* mismatches) {
        FFTUtil fft;
        ready.fetch_add(1);
        // Each thread waits until both have built their object. Otherwise the first could finish
        // its loop before the second begins, and the plans would never be rebuilt at the same
        // time.
        while (ready.load() < 2)
        {
        }
        for (int i = 0; i < iterations; ++i)
        {
            // Both indices advance on each pass, so each call meets a new size and has to rebuild.
            // The offset keeps the threads apart: at i = 0 one uses 256 and 31, the other 1024 and
            // 100.
            const size_t s = static_cast<size_t>(i + offset) % expectedSpectra.size();
            if (spectrum(fft, data, spectrumSizes[s]) != expectedSpectra[s])
                ++*mismatches;
            const size_t c = static_cast<size_t>(i + offset) % expectedCorrelations.size();
            if (correlation(fft, correlationCounts[c], data, other) != expectedCorrelations[c])
                ++*mismatches;
        }
    };

    // Each thread writes only its own counter, and both are read after the joins, so plain ints
    // suffice.
    int mismatches[2] = {0, 0};
    std::thread first(work, 0, &mismatches[0]);
    std::thread second(work, 1, &mismatches[1]);
    first.join();
    second.join();

    EXPECT_EQ(mismatches[0], 0) << "results of the first thread differ from a lone object's";
    EXPECT_EQ(mismatches[1], 0) << "results of the second thread differ from a lone object's";
}
