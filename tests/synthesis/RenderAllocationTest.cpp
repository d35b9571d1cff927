// The render paths of the granular generator and the static sound player must not
// allocate. operator new is counted by the shared AllocationCounter. Without the address
// sanitizer this file also counts the C allocation functions (forwarded to glibc's own),
// which covers the Ogg decoder's C code; the sanitizer brings its own malloc, so there
// only operator new is counted. Like the operators, the C functions count only on a
// thread that asked for it, so the other tests of the executable are not affected.

#include "support/AllocationCounter.h"

#include "synthesis/GranularSynthesisRuntimeSettings.h"
#include "synthesis/GranularSynthesisSoundGenerator.h"
#include "synthesis/StaticSoundPlayer.h"
#include "synthesis/StaticSoundRuntimeSettings.h"

#include "support/SoundFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

// ThreadSanitizer brings its own malloc as well: glibc's chunks would reach its free.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SONOVAR_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SONOVAR_TEST_ASAN 1
#endif
#endif

namespace
{
thread_local bool t_countingC = false;
thread_local uint64_t t_cAllocations = 0;

// Counts the C allocations (malloc, calloc, realloc) of this thread while it exists.
class CAllocationCounter
{
public:
    CAllocationCounter() : m_start(t_cAllocations) { t_countingC = true; }
    ~CAllocationCounter() { t_countingC = false; }
    CAllocationCounter(const CAllocationCounter&) = delete;
    CAllocationCounter& operator=(const CAllocationCounter&) = delete;

    uint64_t count() const { return t_cAllocations - m_start; }

private:
    uint64_t m_start;
};
}

#if !defined(SONOVAR_TEST_ASAN) && defined(__GLIBC__)
#define SONOVAR_TEST_COUNTS_MALLOC 1
extern "C"
{
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);

void* malloc(std::size_t size) noexcept
{
    if (t_countingC)
        ++t_cAllocations;
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) noexcept
{
    if (t_countingC)
        ++t_cAllocations;
    return __libc_calloc(count, size);
}

void* realloc(void* p, std::size_t size) noexcept
{
    if (t_countingC)
        ++t_cAllocations;
    return __libc_realloc(p, size);
}
}
#endif

namespace
{
constexpr double kTwoPi = 6.283185307179586;

// `seconds` of a recording whose fundamental rises from 100 to 200 Hz, cut into one
// grain per period, at 60 RPM per Hz.
GranularSynthesisRuntimeSettings sweepRamp(double seconds)
{
    GranularSynthesisRuntimeSettings ramp;
    const double rate = 44100.0;
    const size_t total = static_cast<size_t>(seconds * rate);
    double phase = 0.0;
    int32_t grainStart = 0;
    for (size_t i = 0; i < total; ++i)
    {
        const double frequency = 100.0 + 100.0 * static_cast<double>(i) / static_cast<double>(total);
        const double value = 0.5 * std::sin(phase) + 0.2 * std::sin(3.0 * phase + 0.5);
        ramp.samples.push_back(static_cast<int16_t>(std::lround(value * 32767.0)));
        phase += kTwoPi * frequency / rate;
        if (phase >= kTwoPi)
        {
            phase -= kTwoPi;
            GrainData grain;
            grain.wavStartIndex = grainStart;
            grain.wavEndIndex = static_cast<int32_t>(i);
            grain.rpm = static_cast<float>(60.0 * frequency);
            ramp.grains.push_back(grain);
            grainStart = static_cast<int32_t>(i) + 1;
        }
    }
    ramp.windowSize = 3;
    ramp.crossfade = 20;
    // Lengths first, so the grain check inside runs against them.
    ramp.grainLengthMin = 200;
    ramp.grainLengthMax = 500;
    EXPECT_TRUE(ramp.prepareGrainDataForRuntime());
    return ramp;
}

StaticSoundRuntimeSettings oggSound(uint32_t frames)
{
    const std::string ogg = encodeOgg(sineFrames(frames, 44100, {440.0}, 0.5), 1, 44100);
    StaticSoundRuntimeSettings sound;
    sound.format = 1;
    sound.bytes = static_cast<uint32_t>(ogg.size());
    sound.oggData.reset(new uint8_t[ogg.size()]);
    std::memcpy(sound.oggData.get(), ogg.data(), ogg.size());
    sound.numSamples = frames;
    sound.gain = 0.8f;
    return sound;
}
}

TEST(RenderAllocationTest, TheCountersSeeAllocations)
{
    uint64_t cppCount = 0;
    uint64_t cCount = 0;
    {
        AllocationCounter counter;
        CAllocationCounter cCounter;
        std::vector<int>* vector = new std::vector<int>(100);
        delete vector;
        void* p = std::malloc(32);
        std::free(p);
        cppCount = counter.count();
        cCount = cCounter.count();
    }
    EXPECT_EQ(2u, cppCount);
#if defined(SONOVAR_TEST_COUNTS_MALLOC)
    EXPECT_EQ(3u, cCount) << "operator new allocates through malloc";
#else
    EXPECT_EQ(0u, cCount);
#endif
}

TEST(RenderAllocationTest, GranularRenderAllocatesNothing)
{
    const GranularSynthesisRuntimeSettings ramp = sweepRamp(2.0);
    GranularSynthesisSoundGenerator generator;
    generator.setSettings(&ramp);
    std::vector<float> out(1024);
    generator.setRpm(ramp.rpmMin);
    generator.render(1024, out.data());

    uint64_t cppCount = 0;
    uint64_t cCount = 0;
    {
        AllocationCounter counter;
        CAllocationCounter cCounter;
        // Up and down the whole range, one RPM per block, blocks of varying size.
        const int blocks = 400;
        for (int b = 0; b < blocks; ++b)
        {
            const float t = static_cast<float>(b < blocks / 2 ? b : blocks - b) / (blocks / 2);
            generator.setRpm(ramp.rpmMin + t * (ramp.rpmMax - ramp.rpmMin));
            generator.render(b % 3 == 0 ? 1024 : 333, out.data());
        }
        generator.restart();
        generator.render(1024, out.data());
        cppCount = counter.count();
        cCount = cCounter.count();
    }
    EXPECT_EQ(0u, cppCount);
    EXPECT_EQ(0u, cCount);
}

TEST(RenderAllocationTest, StaticSoundReadAllocatesNothing)
{
    const StaticSoundRuntimeSettings ogg = oggSound(10000);
    std::vector<int16_t> samples(5000, 1234);
    StaticSoundRuntimeSettings pcm;
    pcm.bytes = static_cast<uint32_t>(samples.size() * sizeof(int16_t));
    pcm.pcmData.reset(new int16_t[samples.size()]);
    std::memcpy(pcm.pcmData.get(), samples.data(), pcm.bytes);
    pcm.numSamples = static_cast<uint32_t>(samples.size());

    StaticSoundPlayer oggPlayer;
    StaticSoundPlayer pcmPlayer;
    StaticSoundPlayer silencePlayer;
    ASSERT_TRUE(oggPlayer.setSound(&ogg));
    ASSERT_TRUE(pcmPlayer.setSound(&pcm));
    ASSERT_TRUE(silencePlayer.setSound(&pcm));
    silencePlayer.setSilenceLength(3000);
    std::vector<float> out(1024);
    oggPlayer.read(1024, out.data());
    oggPlayer.rewind();

    uint64_t cppCount = 0;
    uint64_t cCount = 0;
    uint32_t delivered = 0;
    {
        AllocationCounter counter;
        CAllocationCounter cCounter;
        for (StaticSoundPlayer* player : {&oggPlayer, &pcmPlayer, &silencePlayer})
        {
            // Two passes: to the short read at the end, then again after the rewind.
            for (int pass = 0; pass < 2; ++pass)
            {
                uint32_t got = 0;
                for (int guard = 0; guard < 100 && (got = player->read(1024, out.data())) == 1024; ++guard)
                    delivered += got;
                delivered += got;
                player->rewind();
            }
        }
        cppCount = counter.count();
        cCount = cCounter.count();
    }
    EXPECT_EQ(2u * (10000 + 5000 + 3000), delivered);
    EXPECT_EQ(0u, cppCount);
    EXPECT_EQ(0u, cCount);
}
