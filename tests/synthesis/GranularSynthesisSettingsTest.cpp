/*
 * Checks how the granular synthesis settings keep grains, source samples and the list of disabled
 * grains in step. Grains are built by hand, then changed through the filter calls, loading,
 * clearing or assignment, and the public fields are compared afterwards. The filter list holds
 * start sample positions rather than indices, which lets it outlive a new set of grains. The
 * object has two ramp types, one of its own and one in its runtime base class, and several tests
 * read both because they can differ until a load succeeds.
 */
#include "synthesis/GranularSynthesisSettings.h"

#include "RecordingFixtures.h"

#include "synthesis/OggDecoding.h"
#include "support/CapturedLog.h"
#include "support/NativeLoader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class GranularSynthesisSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override { registerNativeLoaderOnce(); }
    // GoogleTest builds a new fixture object for each test, so this member is not shared between
    // tests.
    TempDir dir;
};

// count grains of 100 samples each, starting at 1000.
std::vector<GrainData> grainsOf(int count)
{
    std::vector<GrainData> grains;
    for (int i = 0; i < count; ++i)
    {
        GrainData grain;
        grain.wavStartIndex = 1000 + i * 100;
        // The end index is inclusive: grain 2 covers samples 1200 to 1299. Starts are unique, so a
        // start position identifies one grain in the filter lists below.
        grain.wavEndIndex = grain.wavStartIndex + 99;
        grain.rpm = 1000.0f + static_cast<float>(i) * 10.0f;
        grains.push_back(grain);
    }
    return grains;
}

// Collects the flags in grain order so that a test can compare them all at once.
std::vector<bool> enabled(const GranularSynthesisSettings& settings)
{
    std::vector<bool> flags;
    for (const GrainData& grain : settings.grains)
        flags.push_back(grain.enable);
    return flags;
}
} // namespace

TEST_F(GranularSynthesisSettingsTest, ConstructionSetsBothRampTypesAndTheDefaults)
{
    const GranularSynthesisSettings deceleration(1);
    EXPECT_EQ(deceleration.rampType, 1);
    // The qualified name reaches the base class field, which the field of the same name in the
    // derived class hides.
    EXPECT_EQ(deceleration.GranularSynthesisRuntimeSettings::rampType, 1);
    EXPECT_EQ(deceleration.windowSize, 3);
    EXPECT_EQ(deceleration.crossfade, 20);
    EXPECT_EQ(deceleration.fftWindowSize, 16384);
    EXPECT_EQ(deceleration.sampleRate, 44100.0f);
    EXPECT_TRUE(deceleration.sourceFileName.empty());
}

// The resulting list has one entry per given index, in the order given: {3, 1} becomes {1300,
// 1100}. Index 0 and indices outside the grains disable nothing and leave a 0 in the list, so {0,
// 2} gives {0, 1200} and switches off grain 2 only.
TEST_F(GranularSynthesisSettingsTest, SetFilterGrainIndicesSkipsIndexZeroAndUnknownIndices)
{
    struct Case
    {
        std::vector<int> indices;
        std::vector<bool> enabled;
        std::vector<int> filters;
    };
    const Case cases[] = {
        {{0, 2}, {true, true, false, true}, {0, 1200}},
        {{3, 1}, {true, false, true, false}, {1300, 1100}},
        {{-1, 4, 7}, {true, true, true, true}, {0, 0, 0}},
        {{}, {true, true, true, true}, {}},
    };
    for (const Case& test : cases)
    {
        GranularSynthesisSettings settings(0);
        settings.grains = grainsOf(4);
        settings.grains[1].enable = false;  // enabled again by every call
        // Longer than any expected result, so entries left over from an earlier list would show up
        // in the comparison.
        settings.filterGrains = {9, 9, 9, 9, 9};
        settings.setFilterGrainIndices(test.indices);
        EXPECT_EQ(enabled(settings), test.enabled);
        EXPECT_EQ(settings.filterGrains, test.filters);
    }
}

TEST_F(GranularSynthesisSettingsTest, FilterListFollowsTheDisabledGrains)
{
    GranularSynthesisSettings settings(0);
    settings.grains = grainsOf(5);
    // Disabled in descending order, while the expected list ascends: it is rebuilt from the grains
    // and does not record the order of the changes.
    settings.grains[3].enable = false;
    settings.grains[1].enable = false;
    settings.updateFilterGrains();
    EXPECT_EQ(settings.filterGrains, (std::vector<int>{1100, 1300}));

    // Applied again after a grain extraction, the list disables the same grains.
    settings.grains = grainsOf(5);
    settings.setFilterGrains(settings.filterGrains);
    EXPECT_EQ(enabled(settings), (std::vector<bool>{true, false, true, false, true}));

    // Enabling must also empty the list; otherwise applying it again would disable grains 1 and 3
    // once more.
    settings.enableAllGrains();
    EXPECT_EQ(enabled(settings), std::vector<bool>(5, true));
    EXPECT_TRUE(settings.filterGrains.empty());
}

TEST_F(GranularSynthesisSettingsTest, ClearKeepsTheAnalysisSettings)
{
    GranularSynthesisSettings settings(1);
    settings.grains = grainsOf(2);
    settings.samples = {1, 2, 3};
    settings.baseFrequencyTags[100] = 50.0f;
    settings.sourceFileName = "ramp.wav";
    settings.formatText = "16bit mono";
    settings.filterGrains = {1000};
    // These three values differ from the constructor defaults (16384, 44100 and 20), so a clear
    // that restored defaults would fail here.
    settings.fftWindowSize = 4096;
    settings.sampleRate = 48000.0f;
    settings.crossfade = 30;
    settings.clear();
    EXPECT_TRUE(settings.grains.empty());
    EXPECT_TRUE(settings.samples.empty());
    EXPECT_TRUE(settings.baseFrequencyTags.empty());
    EXPECT_TRUE(settings.sourceFileName.empty());
    EXPECT_TRUE(settings.formatText.empty());
    EXPECT_TRUE(settings.filterGrains.empty());
    EXPECT_EQ(settings.fftWindowSize, 4096);
    EXPECT_EQ(settings.sampleRate, 48000.0f);
    EXPECT_EQ(settings.crossfade, 30);
}

TEST_F(GranularSynthesisSettingsTest, LoadSourceTakesPcmSamplesAndKeepsTheGrains)
{
    // Includes both ends of the 16-bit range, so scaling or clipping on the way in would be
    // noticed.
    const std::vector<int16_t> pcm = {-32768, -5, 0, 7, 32767};
    const std::string path = writeWav(dir, "ramp.wav", pcm);
    GranularSynthesisSettings settings(0);
    settings.grains = grainsOf(3);
    settings.rampType = 1;  // the editor's choice reaches the runtime part on loading
    CapturedLog log;
    ASSERT_TRUE(settings.loadSource(path));
    EXPECT_EQ(settings.samples, pcm);
    EXPECT_EQ(settings.sourceFileName, path);
    EXPECT_EQ(settings.formatText, "16bit mono (0 sec, 5 samples @ 44100hz)");
    EXPECT_EQ(settings.GranularSynthesisRuntimeSettings::rampType, 1);
    EXPECT_EQ(settings.grains.size(), 3u);
    EXPECT_EQ(log.errors, "");
}

TEST_F(GranularSynthesisSettingsTest, LoadSourceDecodesOgg)
{
    const std::string path = writeSineOgg(dir, "ramp.ogg", 3000);
    GranularSynthesisSettings settings(0);
    ASSERT_TRUE(settings.loadSource(path));

    const std::string bytes = readFileBytes(path);
    // The expected samples come from decoding the same bytes directly, not from the sine itself.
    // The test therefore covers how loading hands over the decoded audio, not how closely the
    // decoder reproduces the signal.
    std::vector<int16_t> expected(3000);
    ASSERT_TRUE(decodeOggToShort(reinterpret_cast<const uint8_t*>(bytes.data()),
                                 static_cast<uint32_t>(bytes.size()), 3000, 1, expected.data()));
    EXPECT_EQ(settings.samples, expected);
    EXPECT_EQ(settings.formatText, "ogg (0 sec, 3000 samples @ 44100hz)");
}

TEST_F(GranularSynthesisSettingsTest, FailedLoadChangesNothing)
{
    GranularSynthesisSettings settings(0);
    ASSERT_TRUE(settings.loadSource(writeWav(dir, "first.wav", {1, 2, 3})));
    // Set after the successful load, so the base class still holds 0. A failing load that copied
    // the ramp type before finding the error would turn it into 1.
    settings.rampType = 1;

    // Ogg whose audio does not decode: accepted by the loader, refused here.
    size_t headerBytes = 0;
    std::string ogg = encodeOgg(sineFrames(5000, 44100, {440.0}, 0.5), 1, 44100, &headerBytes);
    // The encoder reports the offset through headerBytes; everything before it stays as encoded,
    // and the eight inserted bytes shift the rest.
    ogg.insert(headerBytes, "junkjunk");
    writeFileBytes(dir.file("broken.ogg"), ogg);

    // The same object goes through all three failures, so each must leave the state of first.wav
    // intact for the next.
    for (const std::string& path :
         {writeRampWav(dir, "long.wav", 524288), dir.file("missing.wav"), dir.file("broken.ogg")})
    {
        SCOPED_TRACE(path);
        CapturedLog log;
        EXPECT_FALSE(settings.loadSource(path));
        EXPECT_EQ(settings.samples, (std::vector<int16_t>{1, 2, 3}));
        EXPECT_EQ(settings.sourceFileName, dir.file("first.wav"));
        EXPECT_EQ(settings.formatText, "16bit mono (0 sec, 3 samples @ 44100hz)");
        EXPECT_EQ(settings.GranularSynthesisRuntimeSettings::rampType, 0);
    }
}

TEST_F(GranularSynthesisSettingsTest, CopyTakesTheRuntimePartAndTheEditorFields)
{
    GranularSynthesisSettings settings(1);
    settings.samples = {4, 5};
    settings.grains = grainsOf(2);
    settings.baseFrequencyTags[10] = 30.5f;
    settings.sourceFileName = "ramp.wav";
    settings.filterGrains = {1000};
    settings.fftWindowSize = 2048;

    GranularSynthesisSettings copy(0);
    // Assigns to an existing object built with the other ramp type, so both ramp type fields must
    // change from 0 to 1.
    copy = settings;
    EXPECT_EQ(copy.rampType, 1);
    EXPECT_EQ(copy.GranularSynthesisRuntimeSettings::rampType, 1);
    EXPECT_EQ(copy.samples, settings.samples);
    EXPECT_EQ(copy.grains.size(), 2u);
    EXPECT_EQ(copy.baseFrequencyTags, settings.baseFrequencyTags);
    EXPECT_EQ(copy.sourceFileName, "ramp.wav");
    EXPECT_EQ(copy.filterGrains, settings.filterGrains);
    EXPECT_EQ(copy.fftWindowSize, 2048);
}
