/*
 * Checks how Ogg Vorbis files are loaded, validated and decoded. The loader keeps the encoded
 * bytes and only measures them, so a separate decoder opened on the bytes in memory is tested for
 * length, pitch, level, seeking and channel order. The refusal tests cut a good file, or overwrite
 * single header fields and then repair the page checksum, so that the field is the reason for the
 * refusal. Two stored inputs repeat past failures. The helpers at the top find pages, patch
 * numbers and seal pages again.
 */
#include "AudioFixtures.h"

#include "audio/AudioFileLoader.h"
#include "audio/AudioFormat.h"
#include "audio/AudioLoaderTables.h"
#include "audio/OggVorbisDecoder.h"
#include "audio/OggVorbisHeaders.h"

#include "support/CapturedLog.h"
#include "support/NativeLoader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include <ogg/ogg.h>

namespace
{
const uint8_t* bytesOf(const std::string& text)
{
    // The pointer leads into the string, which must outlive its use and stay unchanged.
    return reinterpret_cast<const uint8_t*>(text.data());
}

uint32_t sizeOf(const std::string& text)
{
    return static_cast<uint32_t>(text.size());
}

// Where each page of an Ogg file starts, and the sizes of its header and body.
struct OggPageSpan
{
    size_t start;
    size_t headerSize;
    size_t bodySize;
};

std::vector<OggPageSpan> pagesOf(const std::string& ogg)
{
    std::vector<OggPageSpan> pages;
    size_t at = 0;
    // A page opens with a fixed header of 27 bytes that starts with "OggS"; anything else ends the
    // walk.
    while (at + 27 <= ogg.size() && ogg.compare(at, 4, "OggS") == 0)
    {
        // Byte 26 holds the number of segments, and one length byte for each follows the fixed
        // header. Their sum is the body size: two segments of 255 and 10 bytes give a header of
        // 29, a body of 265 and the next page 294 bytes on.
        const size_t segments = static_cast<uint8_t>(ogg[at + 26]);
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i)
            body += static_cast<uint8_t>(ogg[at + 27 + i]);
        pages.push_back({at, 27 + segments, body});
        at += 27 + segments + body;
    }
    return pages;
}

// Sets the page's checksum again after its bytes were changed in place.
void resealPage(std::string& ogg, const OggPageSpan& span)
{
    // The page structure only points into the string, so libogg writes the new checksum straight
    // into the file's bytes. The span must still fit, which holds as long as changes keep the
    // size.
    ogg_page page;
    page.header = reinterpret_cast<unsigned char*>(&ogg[span.start]);
    page.header_len = static_cast<long>(span.headerSize);
    page.body = reinterpret_cast<unsigned char*>(&ogg[span.start + span.headerSize]);
    page.body_len = static_cast<long>(span.bodySize);
    ogg_page_checksum_set(&page);
}

void putLe32(std::string& bytes, size_t at, uint32_t value)
{
    // Vorbis stores its numbers with the lowest byte first: 1000 is 0x3E8 and becomes E8 03 00 00.
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<char>(value >> (8 * i));
}

class OggVorbisTest : public ::testing::Test
{
protected:
    void SetUp() override { registerNativeLoaderOnce(); }
    TempDir dir;
};

TEST_F(OggVorbisTest, EncodedFileIsKeptAndMeasured)
{
    for (uint32_t channels : {1u, 2u})
    {
        SCOPED_TRACE(channels);
        std::vector<double> frequencies(channels, 440.0);
        // The rate of 32000 differs from the other tests' 44100, so a fixed default would show.
        std::string ogg = encodeOgg(sineFrames(22050, 32000, frequencies, 0.5), channels, 32000);
        std::string path = dir.file("loop.ogg");
        writeFileBytes(path, ogg);

        CapturedLog log;
        AudioFileInfo info;
        ASSERT_TRUE(loadAudioFile(path.c_str(), kSoftAudioLoaderTable, info));
        EXPECT_EQ(AudioFormatOggVorbis, info.format);
        EXPECT_EQ(22050u, info.frames);
        EXPECT_EQ(32000u, info.sampleRate);
        EXPECT_EQ(channels, info.channels);
        EXPECT_FALSE(info.interleaved);
        // The data must be the file itself, byte for byte, and not decoded samples.
        EXPECT_EQ(ogg, std::string(reinterpret_cast<const char*>(info.data), info.dataBytes));
        EXPECT_EQ("", log.warned);
        EXPECT_EQ("", log.errors);
    }
}

TEST_F(OggVorbisTest, CorruptOrTruncatedDataIsRefusedAtLoad)
{
    size_t headerBytes = 0;
    std::string ogg = encodeOgg(sineFrames(44100, 44100, {440.0}, 0.5), 1, 44100, &headerBytes);
    // Without audio after the headers, the last case below would be the whole file and no cut at
    // all.
    ASSERT_GT(ogg.size(), headerBytes);
    struct Case
    {
        const char* label;
        std::string bytes;
    };
    // The cases fail at different depths: no page, no bytes, headers that stop halfway, and
    // complete headers with nothing to play.
    for (const Case& c : {Case{"not Ogg at all", std::string(5000, '\x42')},
                          Case{"empty", std::string()},
                          Case{"cut inside the headers", ogg.substr(0, headerBytes / 2)},
                          Case{"headers without audio", ogg.substr(0, headerBytes)}})
    {
        SCOPED_TRACE(c.label);
        std::string path = dir.file("broken.ogg");
        writeFileBytes(path, c.bytes);
        AudioFileInfo info;
        EXPECT_FALSE(loadEncodedFile(path.c_str(), info));
        EXPECT_EQ(nullptr, info.data);
        EXPECT_EQ(0u, info.dataBytes);
    }
}

// Headers whose sizes or counts lie are refused before the decoder sees them: a
// comment count beyond what the header holds made the decoder allocate without bound
// and crash. Each case changes bytes in place and seals the page again, so nothing
// but the field itself is wrong.
TEST_F(OggVorbisTest, HeadersThatClaimMoreThanTheyHoldAreRefused)
{
    const std::string good =
        encodeOgg(sineFrames(4410, 44100, {440.0}, 0.5), 1, 44100, nullptr, {"TITLE=engine", "ARTIST=test"});
    // The spans are measured once on the good file and serve the changed copies too, since no case
    // alters a length.
    const std::vector<OggPageSpan> pages = pagesOf(good);
    ASSERT_GE(pages.size(), 3u);
    // The identification header has the first page to itself; the comment header opens the second.
    const size_t id = pages[0].start + pages[0].headerSize;
    const size_t comments = pages[1].start + pages[1].headerSize;
    // A Vorbis header packet starts with its type and "vorbis", 7 bytes in all; checking this
    // proves the offsets before anything is patched through them.
    ASSERT_EQ(good.compare(id, 7, "\x01vorbis"), 0);
    ASSERT_EQ(good.compare(comments, 7, "\x03vorbis"), 0);
    uint32_t vendorLength = 0;
    // The comment header goes on with the vendor length, the vendor string, the comment count and
    // then each comment with its own length. A vendor string of 40 bytes puts the count at 7 + 4 +
    // 40 = 51 and the first comment's length at 55. The copy avoids an unaligned read and expects
    // a little-endian host.
    std::memcpy(&vendorLength, &good[comments + 7], 4);
    const size_t count = comments + 11 + vendorLength;
    const size_t firstComment = count + 4;

    // The page number tells which checksum to set again after the change. In the identification
    // header the channel count is at byte 11, the sample rate at 12 and both block sizes at 28, as
    // powers of two with the short one in the low nibble. 0xE8 thus means 256 and 16384, above the
    // limit of 8192, and 0x9B means a short block of 2048 against a long one of 512.
    struct Case
    {
        const char* name;
        size_t page;
        std::function<void(std::string&)> change;
    } cases[] = {
        {"the comment count all ones", 1, [&](std::string& b) { putLe32(b, count, 0xFFFFFFFFu); }},
        {"a comment count of 2^31 - 1", 1, [&](std::string& b) { putLe32(b, count, 0x7FFFFFFFu); }},
        {"more comments than the header holds", 1, [&](std::string& b) { putLe32(b, count, 1000); }},
        {"a vendor string longer than the header", 1, [&](std::string& b) { putLe32(b, comments + 7, 0xFFFFFFF0u); }},
        {"a comment longer than the header", 1, [&](std::string& b) { putLe32(b, firstComment, 0x00FFFFFFu); }},
        {"no channels", 0, [&](std::string& b) { b[id + 11] = 0; }},
        {"a sample rate of 0", 0, [&](std::string& b) { putLe32(b, id + 12, 0); }},
        {"a block size beyond 2^13", 0, [&](std::string& b) { b[id + 28] = static_cast<char>(0xE8); }},
        {"a short block longer than the long one", 0, [&](std::string& b) { b[id + 28] = static_cast<char>(0x9B); }},
        {"a comment header of another type", 1, [&](std::string& b) { b[comments] = 5; }},
    };
    // The unchanged file must pass first; otherwise the refusals below would prove nothing about
    // the changed fields.
    EXPECT_TRUE(checkOggVorbisHeaders(bytesOf(good), sizeOf(good)));
    OggVorbisDecoder decoder;
    EXPECT_TRUE(decoder.open(bytesOf(good), sizeOf(good)));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string bad = good;
        c.change(bad);
        resealPage(bad, pages[c.page]);
        EXPECT_FALSE(checkOggVorbisHeaders(bytesOf(bad), sizeOf(bad)));
        // The same decoder is used throughout and was open on the good file, so a refused open
        // must also leave it closed.
        EXPECT_FALSE(decoder.open(bytesOf(bad), sizeOf(bad)));
        EXPECT_FALSE(decoder.isOpen());

        const std::string path = dir.file("hostile.ogg");
        writeFileBytes(path, bad);
        AudioFileInfo info;
        EXPECT_FALSE(loadEncodedFile(path.c_str(), info));
        EXPECT_EQ(nullptr, info.data);
    }
}

// Inputs the fuzzer found: one whose headers pass the checks but whose setup the
// decoder gives up on (it used to leak what it had taken by then), and one that
// claims more comments than it holds. Both are refused; the sanitizer build checks
// that nothing leaks.
TEST_F(OggVorbisTest, FoundInputsAreRefusedWithoutLeaking)
{
    for (const char* name : {"leak-on-broken-headers.ogg", "more-comments-than-held.ogg"})
    {
        SCOPED_TRACE(name);
        const std::string path = std::string(SONOVAR_TEST_DATA_DIR) + "/fuzz/ogg/" + name;
        const std::string bytes = readFileBytes(path);
        // An empty input is refused as well, so without this check a file that read as empty would
        // pass the test.
        ASSERT_FALSE(bytes.empty());
        OggVorbisDecoder decoder;
        EXPECT_FALSE(decoder.open(bytesOf(bytes), sizeOf(bytes)));
        AudioFileInfo info;
        EXPECT_FALSE(loadEncodedFile(path.c_str(), info));
        EXPECT_EQ(nullptr, info.data);
    }
}

TEST_F(OggVorbisTest, DecoderKeepsFrequencyAndLevelOfASine)
{
    const uint32_t frames = 44100;
    std::string ogg = encodeOgg(sineFrames(frames, 44100, {440.0}, 0.5), 1, 44100);

    OggVorbisDecoder decoder;
    ASSERT_TRUE(decoder.open(bytesOf(ogg), sizeOf(ogg)));
    EXPECT_EQ(1u, decoder.getChannels());
    EXPECT_EQ(44100u, decoder.getSampleRate());
    EXPECT_EQ(frames, decoder.getLengthFrames());

    std::vector<float> decoded(frames + 100);
    uint32_t total = 0;
    // A read of zero frames marks the end. The total must then match the length the decoder
    // stated, with no padding from the encoder left over.
    while (uint32_t got = decoder.readInterleaved(decoded.data() + total, 1, 1000))
        total += got;
    ASSERT_EQ(frames, total);
    EXPECT_NEAR(440.0, estimateFrequency(decoded.data(), frames, 1, 44100), 2.0);
    EXPECT_NEAR(0.5 / std::sqrt(2.0), rootMeanSquare(decoded.data(), frames, 1), 0.02);

    // Seeking lands on the exact frame: the samples match the straight decode.
    ASSERT_TRUE(decoder.seekToFrame(12345));
    float after[64];
    // Frame 12345 is no multiple of the 1000 frames read at a time above, so the seek has to land
    // inside a stretch and not at its start.
    ASSERT_EQ(64u, decoder.readInterleaved(after, 1, 64));
    for (int i = 0; i < 64; ++i)
        EXPECT_NEAR(decoded[12345 + i], after[i], 1e-4) << "frame " << 12345 + i;

    ASSERT_TRUE(decoder.seekToStart());
    ASSERT_EQ(64u, decoder.readInterleaved(after, 1, 64));
    for (int i = 0; i < 64; ++i)
        EXPECT_NEAR(decoded[i], after[i], 1e-4) << "frame " << i;
}

TEST_F(OggVorbisTest, DecoderReadsChannelsApart)
{
    const uint32_t frames = 44100;
    std::string ogg = encodeOgg(sineFrames(frames, 44100, {440.0, 1000.0}, 0.5), 2, 44100);

    OggVorbisDecoder decoder;
    ASSERT_TRUE(decoder.open(bytesOf(ogg), sizeOf(ogg)));
    EXPECT_EQ(2u, decoder.getChannels());

    std::vector<float> left(frames);
    std::vector<float> right(frames);
    uint32_t total = 0;
    while (total < frames)
    {
        // The plane pointers are set anew for each read because a read may return fewer frames
        // than asked.
        float* planes[2] = {left.data() + total, right.data() + total};
        // Asking for no more than what is left keeps the writes inside the vectors: ten reads of
        // 4096 would leave 3140 for the last.
        uint32_t got = decoder.readPlanar(planes, 2, std::min(4096u, frames - total));
        // Stops a stream that ends early from looping forever; the check on the total then reports
        // the shortfall.
        if (got == 0)
            break;
        total += got;
    }
    ASSERT_EQ(frames, total);
    EXPECT_NEAR(440.0, estimateFrequency(left.data(), frames, 1, 44100), 2.0);
    EXPECT_NEAR(1000.0, estimateFrequency(right.data(), frames, 1, 44100), 4.0);

    // Interleaved mono of a stereo stream is its first channel.
    ASSERT_TRUE(decoder.seekToStart());
    std::vector<float> mono(2048);
    // One channel is asked for although the stream has two, so the result is compared with the
    // left plane and not with a mix of both.
    ASSERT_EQ(2048u, decoder.readInterleaved(mono.data(), 1, 2048));
    for (int i = 0; i < 2048; ++i)
        ASSERT_NEAR(left[i], mono[i], 1e-4) << "frame " << i;
}

TEST_F(OggVorbisTest, DecoderThatDidNotOpenReadsNothing)
{
    std::string garbage(1000, '\x17');
    OggVorbisDecoder decoder;
    EXPECT_FALSE(decoder.open(bytesOf(garbage), sizeOf(garbage)));
    EXPECT_FALSE(decoder.isOpen());
    EXPECT_EQ(0u, decoder.getLengthFrames());
    float out[16];
    // After a refused open the decoder can still be called: it has no length, reads zero frames
    // and will not seek.
    EXPECT_EQ(0u, decoder.readInterleaved(out, 1, 16));
    EXPECT_FALSE(decoder.seekToStart());
}
} // namespace
