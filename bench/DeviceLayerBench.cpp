// Ogg Vorbis voices of the software device (buffer, pooled decoders, readers, voices)
// mixed by the core, against the same work done without the device layer: the same
// Ogg data decoded straight with OggVorbisDecoder, plus the core mixing as many voices
// that already hold decoded samples. 44100 Hz mono sounds into a 44100 Hz stereo output,
// passes of 882 frames (what the output backend asks with a 10 ms device period).
//   BM_OggDecodeStraight:  decoding alone, n decoders, 882 frames each per pass
//   BM_CoreMixDecoded:     the core mixing n decoded voices (no device layer)
//   BM_OggVoicesOnDevice:  the whole path; referenceUs is the sum of the two above,
//                          measured in the same run, and layerOverhead what the
//                          readers and voices add to it (0.10 = 10 %)

#include "audio/AudioFormat.h"
#include "audio/IAudioBuffer.h"
#include "audio/IAudioSource.h"
#include "audio/OggVorbisDecoder.h"
#include "audio/SoftAudioDevice.h"
#include "audio/core/Core.h"
#include "audio/core/MemorySound.h"
#include "support/SoundFixtures.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace
{
constexpr unsigned int kPass = 882;
constexpr unsigned int kFrames = 441000;

struct OggData
{
    OggData()
        : bytes(encodeOgg(sineFrames(kFrames, 44100, {220.0}, 0.4), 1, 44100)), decoded(kFrames)
    {
        OggVorbisDecoder decoder;
        decoder.open(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
        decoder.readInterleaved(decoded.data(), 1, kFrames);
    }

    std::string bytes;
    std::vector<float> decoded;
};

const OggData& oggData()
{
    static OggData data;
    return data;
}

// n decoders reading 882 frames each per pass into buffers of their own, looping at the end.
class StraightDecoding
{
public:
    explicit StraightDecoding(unsigned int voices) : m_decoders(voices), m_blocks(voices, std::vector<float>(kPass))
    {
        const OggData& data = oggData();
        for (OggVorbisDecoder& decoder : m_decoders)
            decoder.open(reinterpret_cast<const uint8_t*>(data.bytes.data()), static_cast<uint32_t>(data.bytes.size()));
    }

    void pass()
    {
        for (size_t v = 0; v < m_decoders.size(); ++v)
        {
            float* planes[1] = {m_blocks[v].data()};
            if (m_decoders[v].readPlanar(planes, 1, kPass) < kPass)
                m_decoders[v].seekToStart();
            benchmark::DoNotOptimize(m_blocks[v][kPass - 1]);
        }
    }

private:
    std::vector<OggVorbisDecoder> m_decoders;
    std::vector<std::vector<float>> m_blocks;
};

// The core alone, mixing n voices of decoded samples, each from memory of its own (a
// second of the sound from its own place), as the device's voices read their own blocks.
class DecodedMix
{
public:
    explicit DecodedMix(unsigned int voices) : m_core(std::make_unique<SoLoud::Core>())
    {
        m_core->mAudioThreadMutex = std::make_unique<std::recursive_mutex>();
        m_core->postinit(44100, kPass, SoLoud::Core::CLIP_ROUNDOFF, SoLoud::Core::SPEAKERS_STEREO);
        m_core->setMaxActiveVoiceCount(256);
        for (unsigned int v = 0; v < voices; ++v)
        {
            const std::vector<float>& decoded = oggData().decoded;
            const size_t from = (static_cast<size_t>(v) * 6007) % (kFrames - 44100);
            m_sounds.push_back(std::make_unique<MemorySound>(
                std::vector<float>(decoded.begin() + from, decoded.begin() + from + 44100), 1));
            m_sounds.back()->mPlayLimit = 0;
            m_core->play(*m_sounds.back(), 0.1f);
        }
    }

    void pass()
    {
        m_core->mix(kPass);
        benchmark::DoNotOptimize(m_core->mScratch.mData[kPass - 1]);
    }

private:
    std::vector<std::unique_ptr<MemorySound>> m_sounds;
    std::unique_ptr<SoLoud::Core> m_core;
};

// The device with n sources over one Ogg buffer, all playing endlessly.
class DeviceVoices
{
public:
    explicit DeviceVoices(unsigned int voices)
    {
        m_device.initWithoutOutput(44100, kPass, SpeakerModeStereo);
        AudioFileInfo info;
        info.format = AudioFormatOggVorbis;
        info.name = "bench.ogg";
        const std::string& bytes = oggData().bytes;
        info.data = new uint8_t[bytes.size()];
        std::memcpy(info.data, bytes.data(), bytes.size());
        info.dataBytes = static_cast<uint32_t>(bytes.size());
        m_buffer.reset(m_device.createBuffer(info));
        for (unsigned int v = 0; v < voices; ++v)
        {
            AudioSourceDesc desc;
            desc.buffer = m_buffer.get();
            m_sources.emplace_back(m_device.createSource(desc));
            m_sources.back()->play(0.1f, 1.0f, 0, 0.0f, 0.0f, nullptr);
        }
    }

    void pass()
    {
        m_device.getCore()->mix(kPass);
        benchmark::DoNotOptimize(m_device.getCore()->mScratch.mData[kPass - 1]);
    }

private:
    SoftAudioDevice m_device;
    std::unique_ptr<IAudioBuffer> m_buffer;
    std::vector<std::unique_ptr<IAudioSource>> m_sources;
};

template <typename Work>
double secondsPerPass(Work& work, int passes)
{
    for (int i = 0; i < 20; ++i)
        work.pass();
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < passes; ++i)
        work.pass();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() / passes;
}

template <typename Work>
void runPasses(benchmark::State& state, Work& work)
{
    for (int i = 0; i < 20; ++i)
        work.pass();
    for (auto _ : state)
        work.pass();
    state.counters["realTimeFactor"] = benchmark::Counter(
        static_cast<double>(kPass) / 44100.0, benchmark::Counter::kIsIterationInvariantRate);
}
}

static void BM_OggDecodeStraight(benchmark::State& state)
{
    StraightDecoding work(static_cast<unsigned int>(state.range(0)));
    runPasses(state, work);
}
BENCHMARK(BM_OggDecodeStraight)->ArgName("voices")->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

static void BM_CoreMixDecoded(benchmark::State& state)
{
    DecodedMix work(static_cast<unsigned int>(state.range(0)));
    runPasses(state, work);
}
BENCHMARK(BM_CoreMixDecoded)->ArgName("voices")->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

static void BM_OggVoicesOnDevice(benchmark::State& state)
{
    const unsigned int voices = static_cast<unsigned int>(state.range(0));
    const int referencePasses = static_cast<int>(4000 / voices) + 50;
    StraightDecoding decoding(voices);
    DecodedMix mixing(voices);
    const double reference = secondsPerPass(decoding, referencePasses) + secondsPerPass(mixing, referencePasses);

    DeviceVoices work(voices);
    runPasses(state, work);
    const double measured = secondsPerPass(work, referencePasses);
    state.counters["referenceUs"] = reference * 1e6;
    state.counters["layerOverhead"] = measured / reference - 1.0;
}
BENCHMARK(BM_OggVoicesOnDevice)->ArgName("voices")->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);
