/*
 * Checks that loading a sound file either fills an AudioFileInfo or refuses with the expected log
 * text. Small helpers build wave files as byte strings, and a table pairs them with the expected
 * record and messages. One test writes each row's files to a fresh directory, loads one of them
 * and compares record and log. The other tests cover XMA2's format block, the null-device table,
 * the search for sibling files, and who holds the arrays after a reload or a move.
 */
#include "AudioFixtures.h"

#include "audio/AudioFileLoader.h"
#include "audio/AudioFormat.h"
#include "audio/AudioLoaderTables.h"

#include "support/CapturedLog.h"
#include "support/NativeLoader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// {file name, bytes} written beside each other before the load.
struct FixtureFile
{
    const char* name;
    std::string bytes;
};

// When loads is false the test stops before the record fields, so such rows leave them at 0. A
// null error demands an empty error log, even for a refused file.
struct LoaderCase
{
    const char* label;
    std::vector<FixtureFile> files;
    const char* load;        // the name passed to loadAudioFile
    bool loads;
    const char* loadedName;  // the file info.name should name (null: the one passed)
    uint32_t format;
    uint32_t channels;
    uint32_t sampleRate;
    uint32_t frames;
    std::string data;        // expected data bytes (empty: not compared)
    const char* error;       // expected error text with "%s" for the path (null: none)
    // False demands that no warning at all is logged.
    bool rawWarning;
};

// Replaces the first "%s" only; text without one comes back unchanged.
std::string replacePath(const char* text, const std::string& path)
{
    std::string result = text;
    size_t at = result.find("%s");
    if (at != std::string::npos)
        result.replace(at, 2, path);
    return result;
}

// The table's frame counts follow from these lists: six mono values are 6 frames, eight
// interleaved stereo values are 4. A change here must be carried over to the rows.
const std::vector<int16_t> kMonoSamples = {0, 1000, -1000, 32767, -32768, 7};
const std::vector<int16_t> kStereoSamples = {1, -1, 2, -2, 3, -3, 4, -4};

std::string monoWav()
{
    return pcm16Wav(kMonoSamples, 1, 22050);
}

std::string stereoWav()
{
    return pcm16Wav(kStereoSamples, 2, 48000);
}

// The data chunk is the same 16 bytes whatever the format claims, so only the fmt chunk decides
// the outcome.
std::string wavWithFormat(const std::string& format)
{
    return riffWave(riffChunk("fmt ", format) + riffChunk("data", pcm16Bytes(kStereoSamples)));
}

// WAVE_FORMAT_EXTENSIBLE: the 16-byte core, cbSize 22, valid bits, channel
// mask and the sub-format GUID {subTag-0000-0010-8000-00AA00389B71}.
std::string extensibleFormat(uint16_t subTag, uint16_t channels, uint16_t bits)
{
    // The length is passed because the first byte is zero; without it the string would end there
    // and be empty.
    std::string guidTail("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    // The 22 bytes announced by cbSize are 2 for the valid bits, 4 for the mask and 16 for the
    // GUID.
    return formatPayload(0xFFFE, channels, 44100, bits) + le16(22) + le16(bits) + le32(3) + le16(subTag) + guidTail;
}

// The 16-byte core, the 2-byte size field and the 34 bytes it announces make 52. The filler is
// nonzero, and the number written at offset 36 is the one the test expects back as the frame
// count.
std::string xma2Format()
{
    std::string format = formatPayload(0x166, 2, 44100, 16) + le16(34);
    format.resize(52, '\x01');
    format.replace(36, 4, le32(123456));
    return format;
}

std::vector<LoaderCase> loaderCases()
{
    // Its 3000 frames at 44100 Hz differ from the 6 frames at 22050 Hz of the WAV beside it, so
    // the sibling rows show which file was read. They expect the encoded bytes as data, not
    // decoded samples.
    const std::string ogg = encodeOgg(sineFrames(3000, 44100, {440.0}, 0.5), 1, 44100);
    const std::string stereoData = pcm16Bytes(kStereoSamples);
    // RIFF pads a chunk of odd size: after the 3 bytes of "abc" comes a pad byte. A reader that
    // advances by the stated size alone would miss the data chunk.
    std::string listBeforeData = riffWave(riffChunk("fmt ", formatPayload(1, 1, 22050, 16)) +
                                          riffChunk("LIST", "abc") + riffChunk("data", pcm16Bytes(kMonoSamples)));
    // Put together by hand so that the chunk can state 1000 bytes while its six samples supply
    // only 12.
    std::string dataPastEnd = riffWave(riffChunk("fmt ", formatPayload(1, 1, 22050, 16)) + "data" + le32(1000) +
                                       pcm16Bytes(kMonoSamples));
    // The frame count (16 bytes / 4 per frame = 4) cannot be worked out until the reader has gone
    // past the data to the format.
    std::string formatAfterData = riffWave(riffChunk("data", stereoData) +
                                           riffChunk("fmt ", formatPayload(1, 2, 48000, 16)));

    // Two rows edit the fmt payload by offset: substr(0, 14) cuts off the bits per sample, and
    // replace(12, 2) zeroes the block align. The extensible rows expect the outcome of the plain
    // tag in their sub-format. Three channels, a missing fmt chunk and a wrong or cut RIFF header
    // must be refused without an error text.
    return {
        {"mono wav", {{"mono.wav", monoWav()}}, "mono.wav", true, nullptr, AudioFormatPcm16Mono, 1, 22050, 6,
         pcm16Bytes(kMonoSamples), nullptr, true},
        {"stereo wav", {{"stereo.wav", stereoWav()}}, "stereo.wav", true, nullptr, AudioFormatPcm16Stereo, 2, 48000, 4,
         stereoData, nullptr, true},
        {"extension in upper case", {{"LOUD.WAV", monoWav()}}, "LOUD.WAV", true, nullptr, AudioFormatPcm16Mono, 1,
         22050, 6, pcm16Bytes(kMonoSamples), nullptr, true},
        {"ogg beside the wav", {{"engine.wav", monoWav()}, {"engine.ogg", ogg}}, "engine.wav", true, "engine.ogg",
         AudioFormatOggVorbis, 1, 44100, 3000, ogg, nullptr, false},
        {"oga beside the wav", {{"engine.wav", monoWav()}, {"engine.oga", ogg}}, "engine.wav", true, "engine.oga",
         AudioFormatOggVorbis, 1, 44100, 3000, ogg, nullptr, false},
        {"odd-sized LIST chunk before data", {{"list.wav", listBeforeData}}, "list.wav", true, nullptr,
         AudioFormatPcm16Mono, 1, 22050, 6, pcm16Bytes(kMonoSamples), nullptr, true},
        {"format after data", {{"late.wav", formatAfterData}}, "late.wav", true, nullptr, AudioFormatPcm16Stereo, 2,
         48000, 4, stereoData, nullptr, true},
        {"extensible PCM", {{"ext.wav", wavWithFormat(extensibleFormat(1, 2, 16))}}, "ext.wav", true, nullptr,
         AudioFormatPcm16Stereo, 2, 44100, 4, stereoData, nullptr, true},
        {"8 bit", {{"eight.wav", wavWithFormat(formatPayload(1, 1, 8000, 8))}}, "eight.wav", false, nullptr, 0, 0, 0,
         0, "", "Error: Could not load %s, 8 bit PCM is not supported.\n", false},
        {"3 channels", {{"three.wav", wavWithFormat(formatPayload(1, 3, 44100, 16))}}, "three.wav", false, nullptr, 0,
         0, 0, 0, "", nullptr, false},
        {"short fmt chunk", {{"short.wav", wavWithFormat(formatPayload(1, 2, 44100, 16).substr(0, 14))}},
         "short.wav", false, nullptr, 0, 0, 0, 0, "", "Error: Could not load %s, the format chunk is too short.\n",
         false},
        {"24 bit", {{"wide.wav", wavWithFormat(formatPayload(1, 2, 44100, 24))}}, "wide.wav", false, nullptr, 0, 0,
         0, 0, "", "Error: Could not load %s, 24 bit PCM is not supported.\n", false},
        {"32 bit", {{"wider.wav", wavWithFormat(formatPayload(1, 1, 44100, 32))}}, "wider.wav", false, nullptr, 0,
         0, 0, 0, "", "Error: Could not load %s, 32 bit PCM is not supported.\n", false},
        {"float", {{"float.wav", wavWithFormat(formatPayload(3, 2, 44100, 32))}}, "float.wav", false, nullptr, 0, 0,
         0, 0, "", "Error: Could not load %s, float PCM is not supported.\n", false},
        {"extensible float", {{"extfloat.wav", wavWithFormat(extensibleFormat(3, 2, 32))}}, "extfloat.wav", false,
         nullptr, 0, 0, 0, 0, "", "Error: Could not load %s, float PCM is not supported.\n", false},
        {"extensible 24 bit", {{"ext24.wav", wavWithFormat(extensibleFormat(1, 2, 24))}}, "ext24.wav", false,
         nullptr, 0, 0, 0, 0, "", "Error: Could not load %s, 24 bit PCM is not supported.\n", false},
        {"ADPCM tag", {{"adpcm.wav", wavWithFormat(formatPayload(2, 1, 44100, 16))}}, "adpcm.wav", false, nullptr, 0,
         0, 0, 0, "", "Error: Could not load %s, format tag 0x0002 is not supported.\n", false},
        {"0 channels", {{"none.wav", wavWithFormat(formatPayload(1, 0, 44100, 16, 2))}}, "none.wav", false, nullptr,
         0, 0, 0, 0, "", "Error: Could not load %s, the format has no channels.\n", false},
        {"0 block align", {{"align.wav", wavWithFormat(formatPayload(1, 2, 44100, 16).replace(12, 2, le16(0)))}},
         "align.wav", false, nullptr, 0, 0, 0, 0, "",
         "Error: Could not load %s, the format has a block align of 0.\n", false},
        {"data past the end", {{"cut.wav", dataPastEnd}}, "cut.wav", false, nullptr, 0, 0, 0, 0, "",
         "Error: Could not load %s, the data chunk runs past the end of the file.\n", false},
        {"no fmt chunk", {{"nofmt.wav", riffWave(riffChunk("data", stereoData))}}, "nofmt.wav", false, nullptr, 0, 0,
         0, 0, "", nullptr, false},
        {"not RIFF", {{"text.wav", "RIFX" + stereoWav().substr(4)}}, "text.wav", false, nullptr, 0, 0, 0, 0, "",
         nullptr, false},
        {"shorter than a RIFF header", {{"tiny.wav", "RIFF"}}, "tiny.wav", false, nullptr, 0, 0, 0, 0, "", nullptr,
         false},
        {"no extension", {{"noextension", monoWav()}}, "noextension", false, nullptr, 0, 0, 0, 0, "",
         "Error: Audio file '%s' has no file extension\n", false},
        {"unknown extension", {{"sound.aiff", monoWav()}}, "sound.aiff", false, nullptr, 0, 0, 0, 0, "",
         "Error: Audio file '%s' has no loader configured.\n", false},
    };
}

class AudioFileLoaderTest : public ::testing::Test
{
protected:
    // Runs before each test of the fixture, so any of them can run alone.
    void SetUp() override { registerNativeLoaderOnce(); }
};

TEST_F(AudioFileLoaderTest, LoadsOrRefusesEachCaseWithItsMessage)
{
    for (const LoaderCase& c : loaderCases())
    {
        // Puts the row's label into the failure messages, since all rows share the lines below.
        SCOPED_TRACE(c.label);
        // Rows must not share a directory: an engine.ogg left from one row would win over
        // engine.oga in the next.
        TempDir dir;
        for (const FixtureFile& f : c.files)
            writeFileBytes(dir.file(f.name), f.bytes);
        std::string path = dir.file(c.load);
        std::string loadedPath = c.loadedName != nullptr ? dir.file(c.loadedName) : path;

        CapturedLog log;
        AudioFileInfo info;
        bool loaded = loadAudioFile(path.c_str(), kSoftAudioLoaderTable, info);

        // A failed ASSERT leaves the whole test, so the rows after this one are not tried.
        ASSERT_EQ(c.loads, loaded);
        // The error names the path that was passed, the warning the file that was loaded; the two
        // differ when a sibling is chosen.
        EXPECT_EQ(c.error != nullptr ? replacePath(c.error, path) : "", log.errors);
        EXPECT_EQ(c.rawWarning ? "Warning (performance): Raw audio format " + loadedPath + ".\n" : "", log.warned);
        if (!c.loads)
        {
            EXPECT_EQ(nullptr, info.data);
            EXPECT_EQ(0u, info.dataBytes);
            continue;
        }
        EXPECT_EQ(loadedPath, info.name);
        EXPECT_EQ(c.format, info.format);
        EXPECT_EQ(c.channels, info.channels);
        EXPECT_EQ(c.sampleRate, info.sampleRate);
        EXPECT_EQ(c.frames, info.frames);
        // Holds for the extensible row too, although its fmt chunk is longer than the core.
        EXPECT_EQ(nullptr, info.formatBlock);
        ASSERT_NE(nullptr, info.data);
        // The length is needed because samples contain zero bytes: the mono data starts with one
        // and would otherwise read as empty.
        EXPECT_EQ(c.data, std::string(reinterpret_cast<const char*>(info.data), info.dataBytes));
    }
}

TEST_F(AudioFileLoaderTest, Xma2IsPassedOnWithItsFormatBlock)
{
    TempDir dir;
    std::string format = xma2Format();
    // Not real encoded audio; the loader is expected to hand these bytes on unchanged.
    std::string encoded(300, '\x5A');
    writeFileBytes(dir.file("music.xma"), riffWave(riffChunk("fmt ", format) + riffChunk("data", encoded)));

    AudioFileInfo info;
    ASSERT_TRUE(loadAudioFile(dir.file("music.xma").c_str(), kSoftAudioLoaderTable, info));
    EXPECT_EQ(AudioFormatXma2, info.format);
    EXPECT_EQ(2u, info.channels);
    EXPECT_EQ(44100u, info.sampleRate);
    EXPECT_EQ(123456u, info.frames);
    // An ASSERT, because the next line reads 52 bytes from the block.
    ASSERT_EQ(52u, info.formatBlockSize);
    EXPECT_EQ(format, std::string(reinterpret_cast<const char*>(info.formatBlock), 52));
    EXPECT_EQ(encoded, std::string(reinterpret_cast<const char*>(info.data), info.dataBytes));
}

// The same WAV bytes draw a raw-format warning with the other table. The .mp3 needs no real
// content, as it is refused for its extension.
TEST_F(AudioFileLoaderTest, NullDeviceTableLoadsWavWithoutWarningAndNothingElse)
{
    TempDir dir;
    writeFileBytes(dir.file("a.wav"), monoWav());
    writeFileBytes(dir.file("a.mp3"), "ID3");

    CapturedLog log;
    AudioFileInfo info;
    EXPECT_TRUE(loadAudioFile(dir.file("a.wav").c_str(), kNullAudioLoaderTable, info));
    EXPECT_EQ("", log.warned);
    AudioFileInfo other;
    EXPECT_FALSE(loadAudioFile(dir.file("a.mp3").c_str(), kNullAudioLoaderTable, other));
    // The log spans both loads, so this exact match also shows that the WAV logged no error.
    EXPECT_EQ("Error: Audio file '" + dir.file("a.mp3") + "' has no loader configured.\n", log.errors);
    EXPECT_EQ(nullptr, other.data);
}

// The return value tells whether a sibling was found, not whether a loader exists: x.Mp3 gives
// false with an entry, noext gives false with null.
TEST_F(AudioFileLoaderTest, ResolvePrefersSiblingsInTableOrder)
{
    TempDir dir;
    const AudioLoaderEntry* entry = nullptr;
    std::string found;

    // No sibling: the extension decides, ignoring case.
    EXPECT_FALSE(resolveAudioLoader(dir.file("x.Mp3").c_str(), kSoftAudioLoaderTable, entry, found));
    ASSERT_NE(nullptr, entry);
    EXPECT_STREQ(".mp3", entry->extension);

    // Both siblings: ".ogg" comes first in the table.
    writeFileBytes(dir.file("x.oga"), "o");
    // Written after x.oga, so the order of creation does not explain why it is preferred.
    writeFileBytes(dir.file("x.ogg"), "o");
    // x.flac itself was never written; the sibling is found all the same.
    EXPECT_TRUE(resolveAudioLoader(dir.file("x.flac").c_str(), kSoftAudioLoaderTable, entry, found));
    EXPECT_STREQ(".ogg", entry->extension);
    EXPECT_EQ(dir.file("x.ogg"), found);

    EXPECT_FALSE(resolveAudioLoader(dir.file("noext").c_str(), kSoftAudioLoaderTable, entry, found));
    // entry still pointed at ".ogg" from the call before, so null shows that a failed lookup
    // clears it.
    EXPECT_EQ(nullptr, entry);
}

TEST_F(AudioFileLoaderTest, LoadingAgainReleasesWhatTheRecordHeld)
{
    TempDir dir;
    writeFileBytes(dir.file("a.wav"), stereoWav());
    writeFileBytes(dir.file("b.wav"), wavWithFormat(formatPayload(1, 1, 8000, 8)));

    AudioFileInfo info;
    ASSERT_TRUE(loadWav(dir.file("a.wav").c_str(), info));
    // Loads into a record that already holds data, with no release in between.
    ASSERT_TRUE(loadWav(dir.file("a.wav").c_str(), info));
    CapturedLog log;
    // The 8-bit file is refused, and the record must end up empty instead of keeping the samples
    // of the earlier load.
    EXPECT_FALSE(loadWav(dir.file("b.wav").c_str(), info));
    EXPECT_EQ(nullptr, info.data);
    EXPECT_EQ(0u, info.dataBytes);
}

TEST(AudioFileInfoTest, MovingHandsTheArraysOn)
{
    AudioFileInfo first;
    first.data = new uint8_t[8]();
    first.dataBytes = 8;
    first.formatBlock = new uint8_t[52]();
    first.formatBlockSize = 52;
    first.name = "a.wav";
    // Kept to compare addresses: a move must hand over this very array, not a copy.
    uint8_t* data = first.data;

    AudioFileInfo second(std::move(first));
    EXPECT_EQ(nullptr, first.data);
    EXPECT_EQ(nullptr, first.formatBlock);
    EXPECT_EQ(data, second.data);
    EXPECT_EQ("a.wav", second.name);

    AudioFileInfo third;
    // Gives the target an array of its own, so the assignment meets a record that already holds
    // something.
    third.data = new uint8_t[4]();
    third = std::move(second);
    EXPECT_EQ(data, third.data);
    EXPECT_EQ(8u, third.dataBytes);

    third.release();
    EXPECT_EQ(nullptr, third.data);
    EXPECT_EQ(0u, third.dataBytes);
    EXPECT_EQ(nullptr, third.formatBlock);
    EXPECT_EQ(0u, third.formatBlockSize);
    // release drops the arrays and their sizes but leaves the name.
    EXPECT_EQ("a.wav", third.name);
}
} // namespace
