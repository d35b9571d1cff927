/*
 * Tests loading a recording from disk into static sound settings, and the lower step that moves a
 * decoded file record into a runtime sound. Loading goes through a scratch record that must be
 * empty again afterwards, whether the file was accepted or refused. PCM is stored as samples while
 * Ogg stays encoded, and a refused file leaves the previous sound untouched. The storage tests
 * call that lower step directly with handmade records, which allows sizes that contradict each
 * other.
 */
#include "synthesis/StaticSoundSettings.h"

#include "RecordingFixtures.h"

#include "audio/AudioFormat.h"
#include "synthesis/RecordingStorage.h"
#include "support/CapturedLog.h"
#include "support/NativeLoader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Registers the native loader before each test runs and gives every test its own temporary
// directory object for the files it writes.
class StaticSoundSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override { registerNativeLoaderOnce(); }
    TempDir dir;
};

// Reads numSamples values from the buffer, so it needs a PCM sound whose count does not exceed
// what was allocated.
std::vector<int16_t> pcmOf(const StaticSoundRuntimeSettings& sound)
{
    return std::vector<int16_t>(sound.pcmData.get(), sound.pcmData.get() + sound.numSamples);
}

// Both the pointer and the byte count are checked, since a leftover count beside a null pointer
// would still describe data.
void expectEmptyScratch(const StaticSoundSettings& settings)
{
    EXPECT_EQ(settings.scratch().data, nullptr);
    EXPECT_EQ(settings.scratch().dataBytes, 0u);
}
} // namespace

TEST_F(StaticSoundSettingsTest, StartsWithoutSoundAndWithAnEmptyScratchRecord)
{
    const StaticSoundSettings stop(true, false);
    EXPECT_TRUE(stop.isStop);
    EXPECT_FALSE(stop.isAlternative);
    EXPECT_TRUE(stop.name.empty());
    EXPECT_EQ(stop.gain, 1.0f);
    const AudioFileInfo& scratch = stop.scratch();
    // An unused scratch record is not all zeros: it already has a format, a placeholder name and a
    // neutral gain.
    EXPECT_EQ(scratch.format, AudioFormatPcm16Mono);
    EXPECT_TRUE(scratch.interleaved);
    EXPECT_EQ(scratch.name, "<unnamed>");
    EXPECT_EQ(scratch.gain, 1.0f);
    EXPECT_EQ(scratch.data, nullptr);
}

TEST_F(StaticSoundSettingsTest, EmptyPathFailsWithoutAMessage)
{
    StaticSoundSettings settings(false, false);
    CapturedLog log;
    // An empty path is a silent failure, unlike a missing file, which does log an error.
    EXPECT_FALSE(settings.readSoundFile(""));
    EXPECT_EQ(log.logged + log.warned + log.errors, "");
}

TEST_F(StaticSoundSettingsTest, PcmFileBecomesPcmSamples)
{
    const std::vector<int16_t> pcm = {-32768, -1, 0, 1, 32767};
    const std::string path = writeWav(dir, "start.wav", pcm);
    StaticSoundSettings settings(false, false);
    // Gain and rpm are set before loading because reading a file must replace the sound only, not
    // the playback settings around it.
    settings.gain = 0.5f;
    settings.rpm = 900;
    std::string formatText;
    ASSERT_TRUE(settings.readSoundFile(path, &formatText));
    EXPECT_EQ(settings.name, path);
    EXPECT_EQ(settings.format, 0);
    EXPECT_EQ(settings.bytes, 10u);
    EXPECT_EQ(settings.numSamples, 5u);
    EXPECT_EQ(pcmOf(settings), pcm);
    EXPECT_EQ(settings.oggData, nullptr);
    EXPECT_EQ(formatText, "16bit mono (0 sec, 5 samples @ 44100hz)");
    EXPECT_EQ(settings.gain, 0.5f);
    EXPECT_EQ(settings.rpm, 900);
    expectEmptyScratch(settings);
}

TEST_F(StaticSoundSettingsTest, OggFileIsKeptEncodedAndReplacesTheSound)
{
    StaticSoundSettings settings(false, true);
    // Loading PCM first gives the Ogg load a sample buffer to release; pcmData is checked for null
    // below.
    ASSERT_TRUE(settings.readSoundFile(writeWav(dir, "old.wav", {1, 2})));

    const std::string path = writeSineOgg(dir, "alt.ogg", 2000);
    ASSERT_TRUE(settings.readSoundFile(path));
    const std::string bytes = readFileBytes(path);
    EXPECT_EQ(settings.name, path);
    EXPECT_EQ(settings.format, 1);
    EXPECT_EQ(settings.bytes, bytes.size());
    EXPECT_EQ(settings.numSamples, 2000u);
    ASSERT_NE(settings.oggData, nullptr);
    // The stored bytes must equal the file byte for byte, so nothing was decoded or re-encoded on
    // the way.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(settings.oggData.get()), settings.bytes), bytes);
    EXPECT_EQ(settings.pcmData, nullptr);
    expectEmptyScratch(settings);
}

TEST_F(StaticSoundSettingsTest, RefusedRecordingKeepsThePreviousSound)
{
    const std::string first = writeWav(dir, "first.wav", {5, 6, 7});
    StaticSoundSettings settings(true, false);
    ASSERT_TRUE(settings.readSoundFile(first));

    // The two paths fail at different stages: the first file exists but is one sample over the
    // limit of 524287, the second cannot be opened at all. Both must leave the same state behind.
    for (const std::string& path : {writeRampWav(dir, "long.wav", 524288), dir.file("missing.wav")})
    {
        SCOPED_TRACE(path);
        std::string formatText = "unchanged";
        CapturedLog log;
        EXPECT_FALSE(settings.readSoundFile(path, &formatText));
        EXPECT_NE(log.errors.find("Error: StaticSoundSettings:: Cannot read file '" + path + "'\n"),
                  std::string::npos)
            << log.errors;
        // The format text is written only on success, so the caller's string keeps its old value.
        EXPECT_EQ(formatText, "unchanged");
        EXPECT_EQ(settings.name, first);
        EXPECT_EQ(pcmOf(settings), (std::vector<int16_t>{5, 6, 7}));
        expectEmptyScratch(settings);
    }
}

TEST_F(StaticSoundSettingsTest, RefusedLengthIsReportedWithTheFormatFirst)
{
    const std::string path = writeRampWav(dir, "long.wav", 524288);
    StaticSoundSettings settings(false, false);
    CapturedLog log;
    EXPECT_FALSE(settings.readSoundFile(path));
    // The order of the three messages is part of the check. 524288 / 44100 is 11.888, which prints
    // as 11 whole seconds in the format text and as 11.89 s in the refusal. The limit also rounds
    // to 11.89 s, so only the sample counts tell the two apart.
    EXPECT_EQ(log.errors, "Error: Invalid format=16bit mono (11 sec, 524288 samples @ 44100hz). Format supported: "
                          "16bit mono or ogg mono @ 44.1khz. Max duration=11.89s\nError: '" +
                              path +
                              "' refused: too long: 11.89 s (524288 samples), the limit is 11.89 s (524287 "
                              "samples).\nError: StaticSoundSettings:: Cannot read file '" +
                              path + "'\n");
}

TEST_F(StaticSoundSettingsTest, CopyIsDeepAndGetsItsOwnScratchRecord)
{
    StaticSoundSettings settings(false, true);
    ASSERT_TRUE(settings.readSoundFile(writeWav(dir, "a.wav", {1, 2, 3})));
    settings.fadeMs = 40;

    StaticSoundSettings copy(settings);
    // Built with the opposite flags, so the loop below shows that assignment carries isStop and
    // isAlternative over as well.
    StaticSoundSettings assigned(true, false);
    assigned = settings;
    for (const StaticSoundSettings* target : {&copy, &assigned})
    {
        EXPECT_FALSE(target->isStop);
        EXPECT_TRUE(target->isAlternative);
        EXPECT_EQ(target->name, settings.name);
        EXPECT_EQ(target->fadeMs, 40);
        EXPECT_EQ(pcmOf(*target), pcmOf(settings));
        // Equal samples at different addresses mean that each object releases a buffer of its own.
        EXPECT_NE(target->pcmData.get(), settings.pcmData.get());
        EXPECT_EQ(target->scratch().name, "<unnamed>");
    }
}

// A PCM record whose byte count is odd or smaller than its frames claim is stored
// as the whole samples it holds: two bytes per sample, as a runtime file's reader
// requires of raw sound.
TEST(RecordingStorageTest, PcmSoundKeepsWholeSamplesOnly)
{
    // The first two members describe the record going in, the last two the sound expected from it.
    // The expected count is the smaller of frames and whole samples in the data: 3 bytes hold one
    // sample, so 2 frames become 1.
    struct Case
    {
        uint32_t frames;
        std::vector<uint8_t> bytes;
        uint32_t numSamples;
        std::vector<uint8_t> stored;
    };
    const Case cases[] = {
        {2, {1, 0, 2, 0}, 2, {1, 0, 2, 0}},
        {2, {1, 0, 2}, 1, {1, 0}},           // odd byte count
        {10, {1, 0, 2, 0}, 2, {1, 0, 2, 0}},  // frames beyond the data
        {1, {1, 0, 2, 0}, 1, {1, 0}},         // data beyond the frames
        {0, {}, 0, {}},
    };
    for (const Case& test : cases)
    {
        AudioFileInfo info;
        info.format = AudioFormatPcm16Mono;
        info.frames = test.frames;
        info.dataBytes = static_cast<uint32_t>(test.bytes.size());
        // The array form of new matters because the record's buffer is handed on as an array. For
        // the empty case it yields a valid pointer to zero elements, not null.
        info.data = new uint8_t[test.bytes.size()];
        if (!test.bytes.empty())
            memcpy(info.data, test.bytes.data(), test.bytes.size());

        StaticSoundRuntimeSettings sound;
        storeRecording(info, sound);
        EXPECT_EQ(sound.format, 0);
        EXPECT_EQ(sound.bytes, test.numSamples * 2);
        EXPECT_EQ(sound.numSamples, test.numSamples);
        // Even a sound of zero samples gets a buffer, so null keeps meaning that there is no PCM
        // sound.
        ASSERT_NE(sound.pcmData, nullptr);
        // Every byte and sample the sound claims is readable (the sanitizer build checks the buffer size).
        std::vector<uint8_t> stored(sound.bytes);
        // An empty vector may return a null pointer, which memcpy does not accept even for a size
        // of 0.
        if (sound.bytes > 0)
            memcpy(stored.data(), sound.pcmData.get(), sound.bytes);
        EXPECT_EQ(stored, test.stored);
        const std::vector<int16_t> samples(sound.pcmData.get(), sound.pcmData.get() + sound.numSamples);
        EXPECT_EQ(samples.size(), test.numSamples);
        // The record gives up its data for PCM too, although the samples end up in a different
        // buffer type.
        EXPECT_EQ(info.data, nullptr);
    }
}

TEST(RecordingStorageTest, OggSoundTakesTheRecordBytesOver)
{
    AudioFileInfo info;
    info.format = AudioFormatOggVorbis;
    info.frames = 500;
    info.dataBytes = 3;
    info.data = new uint8_t[3]{7, 8, 9};
    // The address is saved first because the record's pointer is null after the call. Finding it
    // again in the sound proves the buffer was handed over without a copy.
    const uint8_t* bytes = info.data;

    StaticSoundRuntimeSettings sound;
    // A leftover PCM buffer must be dropped, or the sound would hold data for both formats.
    sound.pcmData.reset(new int16_t[1]());
    storeRecording(info, sound);
    EXPECT_EQ(sound.format, 1);
    EXPECT_EQ(sound.oggData.get(), bytes);
    EXPECT_EQ(sound.bytes, 3u);
    EXPECT_EQ(sound.numSamples, 500u);
    EXPECT_EQ(sound.pcmData, nullptr);
    EXPECT_EQ(info.data, nullptr);
    EXPECT_EQ(info.dataBytes, 0u);
}
