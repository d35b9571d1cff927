/*
 * Runs loadAnalysisAudio, loadAudioSamples and describeAudioFormat on small recordings, most of
 * them generated into the fixture's folder. Most loading tests write a file, start a CapturedLog,
 * load, and then compare the record or samples together with the exact log text, so a change of
 * wording in the loader shows up here. The process-wide audio device is state shared by the tests:
 * the one that installs devices sets it back to null at its end.
 */
#include "synthesis/RecordingLoader.h"

#include "RecordingFixtures.h"

#include "audio/AudioFormat.h"
#include "audio/NullAudioDevice.h"
#include "audio/OggVorbisDecoder.h"
#include "audio/ProcessAudioDevice.h"
#include "audio/SoftAudioDevice.h"
#include "support/CapturedLog.h"
#include "support/NativeLoader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

namespace
{
// GoogleTest builds a new fixture, and so a new dir, for each test. That matters for names used
// twice, such as engine.wav: an engine.ogg beside it would be loaded in its place.
class RecordingLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override { registerNativeLoaderOnce(); }
    TempDir dir;
};

// The limit is 524287 samples: 524287 / 44100 = 11.889, printed as 11.89. One sample more prints
// the same figure, so only the sample counts tell the two apart.
const char* const kInvalidFormat =
    "Error: Invalid format=%s. Format supported: 16bit mono or ogg mono @ 44.1khz. Max duration=11.89s\n";

// Fills the %s with the text describeAudioFormat is expected to give. A %p would be left in place
// for withPath to fill later.
std::string invalidFormat(const std::string& formatText)
{
    std::string text = kInvalidFormat;
    text.replace(text.find("%s"), 2, formatText);
    return text;
}

// One recording and what loading it must return, log and leave in the record. Refused rows give 0
// for format and frames, which are then not compared.
struct LoaderCase
{
    const char* label;
    // Writes the file (or not) and returns the path to load.
    std::function<std::string(const TempDir&)> make;
    bool accepted;
    const char* logged;  // "%p" stands for the path
    // Holds only what is logged before the closing "refused" line; the loop builds that line from
    // refusal.
    std::string errors;
    uint32_t format;  // of the record afterwards, when accepted
    uint32_t frames;
    // Accepted rows leave this out. It must not be null, because the loop reads its first
    // character to decide whether a refused line is expected.
    const char* refusal = "";  // the reason in words, also logged after the errors
};

TEST_F(RecordingLoaderTest, AcceptsOnlyMono16BitOrOggAt44100UpToTheMaximumLength)
{
    // Seconds in the expected texts are whole and cut off, so 524287 samples read as 11 sec.
    // Samples are counted per channel: the 88200 values of the stereo row are 44100 samples, or 1
    // sec.
    const LoaderCase cases[] = {
        {"longest 16-bit mono", [](const TempDir& d) { return writeRampWav(d, "max.wav", 524287); }, true,
         "File loaded '%p' 16bit mono (11 sec, 524287 samples @ 44100hz).\n", "", AudioFormatPcm16Mono, 524287},
        {"one sample too long", [](const TempDir& d) { return writeRampWav(d, "long.wav", 524288); }, false, "",
         invalidFormat("16bit mono (11 sec, 524288 samples @ 44100hz)"), 0, 0,
         "too long: 11.89 s (524288 samples), the limit is 11.89 s (524287 samples)"},
        {"22 s",
         [](const TempDir& d) { return writeRampWav(d, "22s.wav", 22 * 44100); }, false, "",
         invalidFormat("16bit mono (22 sec, 970200 samples @ 44100hz)"), 0, 0,
         "too long: 22.00 s (970200 samples), the limit is 11.89 s (524287 samples)"},
        {"48 kHz",
         [](const TempDir& d) { return writeWav(d, "rate.wav", std::vector<int16_t>(96000), 1, 48000); }, false,
         "", invalidFormat("16bit mono (2 sec, 96000 samples @ 48000hz)"), 0, 0, "48000 Hz (44100 Hz needed)"},
        {"stereo", [](const TempDir& d) { return writeWav(d, "stereo.wav", std::vector<int16_t>(88200), 2); },
         false, "", invalidFormat("16bit stereo (1 sec, 44100 samples @ 44100hz)"), 0, 0, "stereo"},
        // The WAV loader itself refuses 8-bit data, so the recording never reaches the format check.
        {"8-bit",
         [](const TempDir& d) {
             const std::string path = d.file("eight.wav");
             writeFileBytes(path, riffWave(riffChunk("fmt ", formatPayload(1, 1, 44100, 8)) +
                                           riffChunk("data", std::string(100, '\x80'))));
             return path;
         },
         false, "",
         "Error: Could not load %p, 8 bit PCM is not supported.\nError: Failed to load '%p'.\n", 0, 0,
         "8-bit (16-bit needed)"},
        {"24-bit stereo at 48 kHz",
         [](const TempDir& d) {
             // Bit depth, channels and rate are all wrong here, and the refusal has to name all
             // three, in that order, not just the first.
             const std::string path = d.file("studio.wav");
             writeFileBytes(path, riffWave(riffChunk("fmt ", formatPayload(1, 2, 48000, 24)) +
                                           riffChunk("data", std::string(600, '\0'))));
             return path;
         },
         false, "",
         "Error: Could not load %p, 24 bit PCM is not supported.\nError: Failed to load '%p'.\n", 0, 0,
         "24-bit (16-bit needed), stereo, 48000 Hz (44100 Hz needed)"},
        {"mp3",
         [](const TempDir& d) {
             // The content is nothing but zero bytes, so the MP3 reason can only come from the
             // file name's extension.
             writeFileBytes(d.file("take.mp3"), std::string(64, '\0'));
             return d.file("take.mp3");
         },
         false, "", "Error: Failed to load '%p'.\n", 0, 0, "MP3 not supported"},
        {"missing file", [](const TempDir& d) { return d.file("missing.wav"); }, false, "",
         "Error: Failed to load '%p'.\n", 0, 0, "file not found"},
        {"no loader for the extension",
         [](const TempDir& d) {
             writeFileBytes(d.file("sound.aiff"), "data");
             return d.file("sound.aiff");
         },
         false, "", "Error: Audio file '%p' has no loader configured.\nError: Failed to load '%p'.\n", 0, 0,
         "not a readable WAV or Ogg Vorbis file"},
        {"ogg mono", [](const TempDir& d) { return writeSineOgg(d, "mono.ogg", 44100); }, true,
         "File loaded '%p' ogg (1 sec, 44100 samples @ 44100hz).\n", "", AudioFormatOggVorbis, 44100},
        {"ogg stereo", [](const TempDir& d) { return writeSineOgg(d, "stereo.ogg", 44100, 2); }, false, "",
         invalidFormat("ogg (1 sec, 44100 samples @ 44100hz)"), 0, 0, "stereo"},
        {"ogg with three channels", [](const TempDir& d) { return writeSineOgg(d, "three.ogg", 44100, 3); },
         false, "", invalidFormat("ogg (1 sec, 44100 samples @ 44100hz)"), 0, 0, "not mono"},
        {"ogg at 48 kHz", [](const TempDir& d) { return writeSineOgg(d, "rate.ogg", 48000, 1, 48000); }, false,
         "", invalidFormat("ogg (1 sec, 48000 samples @ 48000hz)"), 0, 0, "48000 Hz (44100 Hz needed)"},
    };

    for (const LoaderCase& test : cases)
    {
        SCOPED_TRACE(test.label);
        // Makes the file before the log capture starts, so the comparisons below see only what the
        // load itself reports.
        const std::string path = test.make(dir);
        AudioFileInfo info;
        CapturedLog log;
        // A non-empty start value proves that an accepted load clears the text.
        std::string refusal = "left alone?";
        EXPECT_EQ(loadAnalysisAudio(path.c_str(), info, &refusal), test.accepted);
        EXPECT_EQ(refusal, test.accepted ? "" : test.refusal);
        EXPECT_EQ(log.logged, withPath(test.logged, path));
        // Joined to the row's errors before withPath runs, so its %p is replaced as well.
        const std::string refusedLine =
            *test.refusal != 0 ? "Error: '%p' refused: " + std::string(test.refusal) + ".\n" : "";
        EXPECT_EQ(log.errors, withPath(test.errors + refusedLine, path));
        if (test.accepted)
        {
            EXPECT_EQ(info.format, test.format);
            EXPECT_EQ(info.frames, test.frames);
            EXPECT_NE(info.data, nullptr);
        }
    }
}

TEST_F(RecordingLoaderTest, ReportsTheSameNamedOggFileThatWasLoadedInstead)
{
    // The lengths differ, 1000 against 2000 samples, so the log line shows which file was read and
    // not merely which name was printed.
    writeSineOgg(dir, "engine.ogg", 1000);
    const std::string requested = writeRampWav(dir, "engine.wav", 2000);
    AudioFileInfo info;
    CapturedLog log;
    ASSERT_TRUE(loadAnalysisAudio(requested.c_str(), info));
    EXPECT_EQ(info.format, AudioFormatOggVorbis);
    EXPECT_EQ(log.logged, "File loaded '" + dir.file("engine.ogg") + "' ogg (0 sec, 1000 samples @ 44100hz).\n");
}

// Recordings are read with the process-wide device's loader table: the software
// device's warns of raw WAV data, the null device's does not.
TEST_F(RecordingLoaderTest, ReadsWithTheLoaderTableOfTheProcessWideDevice)
{
    const std::string path = writeRampWav(dir, "engine.wav", 2000);
    // Also expected while no device is installed: that case has to behave like the software
    // device.
    const std::string rawWarning = "Warning (performance): Raw audio format " + path + ".\n";
    struct Case
    {
        const char* device;
        IAudioDevice* installed;
        std::string warned;
    } cases[] = {{"none yet", nullptr, rawWarning},
                 {"software device", new SoftAudioDevice(), rawWarning},
                 {"null device", new NullAudioDevice(), ""}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.device);
        // The first row installs null, which puts the process in the state without a device
        // whatever ran earlier.
        ProcessAudioDevice::instance().install(c.installed);
        AudioFileInfo info;
        CapturedLog log;
        EXPECT_TRUE(loadAnalysisAudio(path.c_str(), info));
        EXPECT_EQ(log.warned, c.warned);
    }
    // The loop uses only EXPECT checks, so a failed comparison still reaches this reset and later
    // tests do not inherit the null device's table.
    ProcessAudioDevice::instance().install(nullptr);
}

TEST_F(RecordingLoaderTest, RefusedRecordingKeepsWhatTheLoaderRead)
{
    // 200 values of 2 bytes make the 400 data bytes expected below, which is 100 stereo frames.
    const std::string path = writeWav(dir, "stereo.wav", std::vector<int16_t>(200), 2);
    AudioFileInfo info;
    CapturedLog log;
    ASSERT_FALSE(loadAnalysisAudio(path.c_str(), info));
    EXPECT_EQ(info.format, AudioFormatPcm16Stereo);
    EXPECT_EQ(info.dataBytes, 400u);
    EXPECT_NE(info.data, nullptr);
}

TEST(DescribeAudioFormatTest, NamesFormatWholeSecondsFramesAndRate)
{
    struct Case
    {
        uint32_t format;
        uint32_t frames;
        uint32_t sampleRate;
        const char* text;
    };
    // Seconds are cut off, not rounded: 100000 / 44100 = 2.27 gives 2, and 44099 frames, one short
    // of a second, give 0.
    const Case cases[] = {
        {AudioFormatPcm16Mono, 220500, 44100, "16bit mono (5 sec, 220500 samples @ 44100hz)"},
        {AudioFormatPcm16Mono, 100000, 44100, "16bit mono (2 sec, 100000 samples @ 44100hz)"},
        {AudioFormatPcm8Mono, 44099, 44100, "8bit mono (0 sec, 44099 samples @ 44100hz)"},
        {AudioFormatPcm8Stereo, 8000, 8000, "8bit stereo (1 sec, 8000 samples @ 8000hz)"},
        {AudioFormatPcm16Stereo, 96000, 48000, "16bit stereo (2 sec, 96000 samples @ 48000hz)"},
        {AudioFormatFloatMono, 10, 44100, "32bit mono (0 sec, 10 samples @ 44100hz)"},
        {AudioFormatFloatStereo, 88200, 44100, "32bit stereo (2 sec, 88200 samples @ 44100hz)"},
        {AudioFormatXma2, 0, 44100, "wma2 (0 sec, 0 samples @ 44100hz)"},
        {AudioFormatOggVorbis, 524287, 44100, "ogg (11 sec, 524287 samples @ 44100hz)"},
        {8, 5, 44100, "unknown (0 sec, 5 samples @ 44100hz)"},
        // A record without a rate has no duration rather than a division by zero.
        {AudioFormatPcm16Mono, 1000, 0, "16bit mono (0 sec, 1000 samples @ 0hz)"},
    };
    for (const Case& test : cases)
    {
        AudioFileInfo info;
        info.format = test.format;
        info.frames = test.frames;
        info.sampleRate = test.sampleRate;
        EXPECT_EQ(describeAudioFormat(info), test.text);
    }
}

TEST_F(RecordingLoaderTest, LoadAudioSamplesScalesPcmExactlyAndReplacesTheArray)
{
    // Samples are divided by 32768, so -32768 becomes exactly -1 and 32767 stays just below 1.
    // Dividing by a power of two loses nothing in a float, which is why the test can compare for
    // equality.
    const std::vector<int16_t> pcm = {-32768, -16384, -1, 0, 1, 16384, 32767};
    const std::string path = writeWav(dir, "steps.wav", pcm);
    // Old content longer than the recording: the seven new values must replace all 100 entries.
    std::vector<float> samples(100, 7.0f);
    CapturedLog log;
    ASSERT_TRUE(loadAudioSamples(path.c_str(), samples));
    EXPECT_EQ(samples, (std::vector<float>{-1.0f, -0.5f, -1.0f / 32768, 0.0f, 1.0f / 32768, 0.5f, 32767.0f / 32768}));
    EXPECT_EQ(log.errors, "");
}

TEST_F(RecordingLoaderTest, LoadAudioSamplesDecodesOggLikeTheDecoder)
{
    const std::string path = writeSineOgg(dir, "sine.ogg", 5000);
    std::vector<float> samples;
    ASSERT_TRUE(loadAudioSamples(path.c_str(), samples));
    ASSERT_EQ(samples.size(), 5000u);

    // Decodes the same bytes directly and expects identical floats, so loadAudioSamples may not
    // rescale or clip what the decoder delivers.
    const std::string bytes = readFileBytes(path);
    OggVorbisDecoder decoder;
    ASSERT_TRUE(decoder.open(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size())));
    std::vector<float> expected(5000);
    ASSERT_EQ(decoder.readInterleaved(expected.data(), 1, 5000), 5000u);
    EXPECT_EQ(samples, expected);
}

TEST_F(RecordingLoaderTest, LoadAudioSamplesGivesSilenceOfTheAnnouncedLengthForUndecodableOgg)
{
    // Junk between the header pages and the audio: the length is still found
    // from the last page, but no audio decodes.
    size_t headerBytes = 0;
    // encodeOgg reports through headerBytes where the header pages end, which is the point where
    // the junk goes in.
    std::string ogg = encodeOgg(sineFrames(20000, 44100, {440.0}, 0.5), 1, 44100, &headerBytes);
    ogg.insert(headerBytes, "junkjunk");
    const std::string path = dir.file("broken.ogg");
    writeFileBytes(path, ogg);

    std::vector<float> samples(100, 7.0f);
    CapturedLog log;
    // Counts as success: the caller gets 20000 zeros in place of its 100 old values, and no error
    // is logged.
    ASSERT_TRUE(loadAudioSamples(path.c_str(), samples));
    EXPECT_EQ(samples, std::vector<float>(20000, 0.0f));
    EXPECT_EQ(log.errors, "");
}

TEST_F(RecordingLoaderTest, LoadAudioSamplesFailsWithTheLoader)
{
    std::vector<float> samples(3, 1.0f);
    CapturedLog log;
    EXPECT_FALSE(loadAudioSamples(dir.file("missing.wav").c_str(), samples));
    // Compared before the second load, whose errors would go to the same log.
    EXPECT_EQ(log.errors, "Error: Failed to load '" + dir.file("missing.wav") + "'.\nError: '" +
                              dir.file("missing.wav") + "' refused: file not found.\n");
    EXPECT_FALSE(loadAudioSamples(writeRampWav(dir, "long.wav", 524288).c_str(), samples));
    // Neither failure may touch the caller's array, whether the file is missing or is one sample
    // too long.
    EXPECT_EQ(samples, std::vector<float>(3, 1.0f));
}
} // namespace

// A pipe, a folder or a device named as a recording is refused without waiting on it.
TEST_F(RecordingLoaderTest, SpecialFilesAreRefusedWithoutWaitingForAWriter)
{
    // Opening a pipe for reading normally blocks until a writer appears, and none does here.
    // /dev/zero, further down, never reaches an end.
    const std::string fifo = dir.file("loop.wav");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkdir(dir.file("folder.wav").c_str(), 0700), 0);
    for (const std::string& path : {fifo, dir.file("folder.wav"), std::string("/dev/zero")})
    {
        SCOPED_TRACE(path);
        // Shared between the test and the loader thread through a shared_ptr, so a thread that
        // outlives the test still has somewhere to write its result.
        struct Outcome
        {
            std::mutex lock;
            std::condition_variable done;
            bool finished = false;
            bool loaded = true;
            std::string refusal;
        };
        auto outcome = std::make_shared<Outcome>();
        // Captures by value and keeps its own record and text; a detached thread must not refer to
        // the test's locals.
        std::thread loader([outcome, path] {
            AudioFileInfo info;
            std::string refusal;
            const bool loaded = loadAnalysisAudio(path.c_str(), info, &refusal);
            std::lock_guard<std::mutex> guard(outcome->lock);
            outcome->loaded = loaded;
            outcome->refusal = refusal;
            outcome->finished = true;
            outcome->done.notify_all();
        });
        // Tells whether the loader finished within the bound. The predicate covers a loader that
        // was done before the wait began, as well as spurious wakeups.
        const auto waitFor = [&outcome](std::chrono::milliseconds bound) {
            std::unique_lock<std::mutex> guard(outcome->lock);
            return outcome->done.wait_for(guard, bound, [&] { return outcome->finished; });
        };
        // Decides the test. The rounds below only free a stuck thread and do not change this
        // value.
        const bool finished = waitFor(std::chrono::seconds(10));
        // A loader stuck on the pipe is released: a writer comes and goes, and each
        // open of it returns and reads its end; then the test fails.
        for (int round = 0; !finished && round < 100 && !waitFor(std::chrono::milliseconds(100)); ++round)
        {
            // With O_NONBLOCK, opening for writing fails at once when nobody is reading the pipe,
            // so the test cannot get stuck here itself.
            const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                close(writer);
        }
        // Joins only once the loader has finished. Otherwise it detaches, since destroying a
        // thread that is still joinable ends the whole process.
        if (waitFor(std::chrono::seconds(5)))
            loader.join();
        else
            loader.detach();
        // Comes after the join or detach because a failed ASSERT leaves the test at once. Past it
        // the loader has been joined, so outcome is read without the lock.
        ASSERT_TRUE(finished) << "the loader waited on '" << path << "'";
        EXPECT_FALSE(outcome->loaded);
        EXPECT_EQ(outcome->refusal, "not a regular file");
    }
}
