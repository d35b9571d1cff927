/*
 * Creates buffers on a SoftAudioDevice and checks what they hold, what they report and what they
 * cost. Decoded sounds are turned into planar floats up front, Ogg Vorbis stays encoded and is
 * decoded through a pool of decoders, and streams hold no samples. Samples are reached through
 * readers, which a buffer creates on request. The device keeps running totals of memory and
 * buffers, which must fall again when buffers and readers are destroyed, while its maxima stay.
 */
#include "DeviceFixtures.h"

#include "audio/ISoftAudioReader.h"
#include "audio/OggVorbisDecoder.h"
#include "audio/SoftAudioBuffer.h"

#include "support/CapturedLog.h"
#include "support/SoundFixtures.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// One sound as raw bytes in its source format, with the samples expected from it, one vector per
// channel.
struct ConversionCase
{
    const char* what;
    uint32_t format;
    bool interleaved;
    std::vector<uint8_t> bytes;
    std::vector<std::vector<float>> planes;
};

// Copies the values as they lie in memory, so the bytes have the host's byte order and T must be
// trivially copyable.
template <typename T>
std::vector<uint8_t> bytesOf(const std::vector<T>& values)
{
    std::vector<uint8_t> bytes(values.size() * sizeof(T));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// The planes the buffer's reader hands out for its whole sound.
std::vector<std::vector<float>> planesOf(SoftAudioBuffer& buffer)
{
    // A missing reader and a failed read both give an empty result, which then shows up as a
    // mismatch with the expected planes.
    std::unique_ptr<ISoftAudioReader> reader(buffer.createReader());
    if (!reader)
        return {};
    ReaderBlock block;
    uint32_t playsDone = 0;
    // One read has to cover the whole sound, which holds for the cases here with their two or
    // three frames.
    if (!reader->readBlock(block, playsDone, 1))
        return {};
    std::vector<std::vector<float>> planes;
    // Channels lie block.capacity floats apart, but only the first block.frames of each are valid.
    // They are copied out before the reader is destroyed at the end of the function.
    for (uint32_t c = 0; c < reader->getChannels(); ++c)
        planes.emplace_back(block.data + c * block.capacity, block.data + c * block.capacity + block.frames);
    return planes;
}
}

TEST(SoftAudioBufferTest, DecodedSoundsBecomePlanarFloats)
{
    // Integers are centred and divided by a power of two: 8-bit 64 becomes (64 - 128) / 128 = -0.5
    // and 16-bit 16384 becomes 0.5, so full positive scale stays just below 1. Floats pass
    // unclipped, as the 4 shows. The six XMA2 bytes stand for three silent frames on one channel.
    const std::vector<ConversionCase> cases = {
        {"8-bit mono", AudioFormatPcm8Mono, true, {0, 128, 255}, {{-1.0f, 0.0f, 127.0f / 128}}},
        {"8-bit stereo", AudioFormatPcm8Stereo, true, {0, 255, 128, 64}, {{-1.0f, 0.0f}, {127.0f / 128, -0.5f}}},
        {"16-bit mono", AudioFormatPcm16Mono, true, bytesOf<int16_t>({-32768, 16384, 32767}),
         {{-1.0f, 0.5f, 32767.0f / 32768}}},
        {"16-bit stereo", AudioFormatPcm16Stereo, true, bytesOf<int16_t>({100, -200, 300, -400}),
         {{100.0f / 32768, 300.0f / 32768}, {-200.0f / 32768, -400.0f / 32768}}},
        {"float mono", AudioFormatFloatMono, true, bytesOf<float>({0.25f, -0.75f}), {{0.25f, -0.75f}}},
        {"float stereo interleaved", AudioFormatFloatStereo, true, bytesOf<float>({1, 2, 3, 4}), {{1, 3}, {2, 4}}},
        {"float stereo planar", AudioFormatFloatStereo, false, bytesOf<float>({1, 2, 3, 4}), {{1, 2}, {3, 4}}},
        {"XMA2 is held as silence", AudioFormatXma2, true, {1, 2, 3, 4, 5, 6}, {{0, 0, 0}}},
    };
    for (const ConversionCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new device for each case starts the maxima at zero; a shared one would carry them over
        // from earlier cases.
        SoftAudioDevice device;
        {
            AudioFileInfo info = soundInfo(c.format, c.bytes.data(), c.bytes.size(), 22050, c.interleaved);
            std::unique_ptr<IAudioBuffer> buffer(device.createBuffer(info));
            ASSERT_TRUE(buffer);
            auto& soft = static_cast<SoftAudioBuffer&>(*buffer);
            // The scaled values are exact in float, so no tolerance is needed.
            EXPECT_EQ(planesOf(soft), c.planes);
            const uint32_t frames = static_cast<uint32_t>(c.planes[0].size());
            EXPECT_EQ(buffer->getFormat(), c.format);
            EXPECT_EQ(buffer->getSizeBytes(), frames * buffer->getBytesPerFrame());
            EXPECT_FLOAT_EQ(buffer->getDurationMs(), frames / 22050.0f * 1000.0f);
            // The reported size follows the source format, while memory counts the floats really
            // held, four bytes per sample and channel: three frames of 8-bit mono cost 12 bytes.
            EXPECT_EQ(device.getMemoryBytes(), frames * c.planes.size() * 4);
            EXPECT_EQ(device.getStaticBufferCount(), 1u);
        }
        // The inner scope has destroyed the buffer, so the current totals are back at zero and
        // only the maxima still show it.
        EXPECT_EQ(device.getMemoryBytes(), 0u);
        EXPECT_EQ(device.getStaticBufferCount(), 0u);
        EXPECT_EQ(device.getMaxStaticBufferCount(), 1u);
        EXPECT_GT(device.getMaxMemoryBytes(), 0u);
    }
}

TEST(SoftAudioBufferTest, EmptySoundsAndStreamsHoldNoSamples)
{
    SoftAudioDevice device;
    AudioFileInfo empty = soundInfo(AudioFormatPcm16Mono, nullptr, 0, 44100);
    std::unique_ptr<IAudioBuffer> buffer(device.createBuffer(empty));
    ASSERT_TRUE(buffer);
    EXPECT_EQ(static_cast<SoftAudioBuffer&>(*buffer).createReader(), nullptr) << "nothing to play, no reader";

    // Declared before the buffer that is made from it, so it is destroyed after that buffer.
    CountingStream stream;
    std::unique_ptr<IAudioBuffer> streamed(device.createBuffer(streamInfo(&stream)));
    ASSERT_TRUE(streamed);
    EXPECT_EQ(device.getStreamedBufferCount(), 1u);
    // This one is the empty sound, which counts as a static buffer although it holds nothing.
    EXPECT_EQ(device.getStaticBufferCount(), 1u);
    EXPECT_EQ(device.getMemoryBytes(), 0u);
    EXPECT_STREQ(streamed->getName(), "Test Stream");
    EXPECT_EQ(stream.starts.load(), 0) << "the stream starts with a reader, not with its buffer";
    streamed.reset();
    EXPECT_EQ(device.getStreamedBufferCount(), 0u);
    EXPECT_EQ(device.getMaxStreamedBufferCount(), 1u);
}

TEST(SoftAudioBufferTest, OggVorbisStaysEncodedAndReportsAs16Bit)
{
    for (uint32_t channels : {1u, 2u})
    {
        SCOPED_TRACE(channels);
        const std::vector<double> tones = channels == 1 ? std::vector<double>{440.0} : std::vector<double>{440.0, 660.0};
        const std::string ogg = encodeOgg(sineFrames(3000, 32000, tones, 0.5), channels, 32000);
        SoftAudioDevice device;
        std::unique_ptr<IAudioBuffer> buffer(device.createBuffer(oggInfo(ogg)));
        ASSERT_TRUE(buffer);
        auto& soft = static_cast<SoftAudioBuffer&>(*buffer);
        EXPECT_EQ(buffer->getFormat(), channels == 1 ? AudioFormatPcm16Mono : AudioFormatPcm16Stereo);
        EXPECT_EQ(buffer->getBytesPerFrame(), 2 * channels);
        EXPECT_EQ(soft.getChannels(), channels);
        EXPECT_EQ(buffer->getSampleRate(), 32000u);
        EXPECT_EQ(soft.getFrames(), 3000u);
        EXPECT_EQ(device.getMemoryBytes(), ogg.size()) << "the encoded bytes count, not decoded samples";
        // The buffer opens four decoders when it is created, before any reader asks for one.
        EXPECT_EQ(soft.getDecodersOpened(), 4u);

        // A reader's decode block counts while it exists.
        {
            std::unique_ptr<ISoftAudioReader> reader(soft.createReader());
            ASSERT_TRUE(reader);
            // The block costs 16384 bytes per channel, so a stereo reader adds 32768.
            EXPECT_EQ(device.getMemoryBytes(), ogg.size() + channels * 16384);
        }
        EXPECT_EQ(device.getMemoryBytes(), ogg.size());
    }
}

TEST(SoftAudioBufferTest, BrokenOggIsRefusedWithItsError)
{
    std::string ogg = encodeOgg(sineFrames(3000, 44100, {440.0}, 0.5), 1, 44100);
    // Ogg data starts with the letters OggS; with the first one changed the decoder cannot
    // recognise the stream.
    ogg[0] = 'X';
    SoftAudioDevice device;
    // Must exist before the buffer is created to catch the error. The whole text is compared
    // below, so an additional error would fail the test too.
    CapturedLog log;
    EXPECT_EQ(device.createBuffer(oggInfo(ogg)), nullptr);
    EXPECT_EQ(log.errors, "SoftAudioBuffer: Ogg Vorbis decoder failed to initialize (is the ogg data broken?)");
    // A refused sound must leave no trace in the totals, or they would never return to zero.
    EXPECT_EQ(device.getStaticBufferCount(), 0u);
    EXPECT_EQ(device.getMemoryBytes(), 0u);
}

TEST(SoftAudioBufferTest, DecoderPoolGrowsWithTheVoicesThatPlayAtOnce)
{
    const std::string ogg = encodeOgg(sineFrames(3000, 44100, {440.0}, 0.5), 1, 44100);
    SoftAudioDevice device;
    std::unique_ptr<IAudioBuffer> buffer(device.createBuffer(oggInfo(ogg)));
    auto& soft = static_cast<SoftAudioBuffer&>(*buffer);

    // Keeping the readers alive here is what keeps their decoders in use.
    std::vector<std::unique_ptr<ISoftAudioReader>> readers;
    for (int i = 0; i < 4; ++i)
        readers.emplace_back(soft.createReader());
    EXPECT_EQ(soft.getDecodersOpened(), 4u) << "four readers share the first four decoders";
    readers.emplace_back(soft.createReader());
    ASSERT_TRUE(readers.back());
    EXPECT_EQ(soft.getDecodersOpened(), 5u) << "a fifth reader at once opens one more";

    // If destroyed readers kept their decoders, the next five would have to open new ones and the
    // count would reach 10.
    readers.clear();
    for (int i = 0; i < 5; ++i)
        readers.emplace_back(soft.createReader());
    EXPECT_EQ(soft.getDecodersOpened(), 5u) << "decoders come back to the pool";
}
