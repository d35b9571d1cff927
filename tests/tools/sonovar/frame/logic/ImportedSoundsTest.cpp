/*
 * Runs whole imports into a temporary folder and compares three things: the returned lists of
 * written and failed files, the bytes on disk, and the settings objects afterwards. The fixture
 * owns the settings and hands out pointers to them, so what an import changes shows up directly in
 * its members. Static sounds and loops are copied to disk and then referred to by name, while
 * ramps are also read back from their files. The tests cover clean folders, refused overwrites,
 * failed writes and symbolic links, since each leaves names and samples in a different state.
 */
#include "sonovar/frame/logic/ImportedSounds.h"
#include "sonovar/frame/logic/SoundFileWriter.h"
#include "support/CapturedLog.h"
#include "support/NativeLoader.h"
#include "support/TestSupport.h"
#include "synthesis/GranularSynthesisSettings.h"
#include "synthesis/StaticSoundRuntimeSettings.h"
#include "synthesis/SteadyLoopRuntimeSettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace
{
// Makes 100 bytes that start like an Ogg stream but hold filler, so the tests can only pass if the
// import copies the data without decoding it. The fill character tells one sound from another on
// disk.
std::string oggBytes(char fill)
{
    return "OggS" + std::string(96, fill);
}

void setOgg(StaticSoundRuntimeSettings& sound, char fill)
{
    const std::string bytes = oggBytes(fill);
    // Format 1 goes with the .ogg extension in the expected names; the loops below use 0 and come
    // out as .wav.
    sound.format = 1;
    sound.bytes = static_cast<uint32_t>(bytes.size());
    sound.numSamples = 4410;
    sound.oggData.reset(new uint8_t[bytes.size()]);
    std::memcpy(sound.oggData.get(), bytes.data(), bytes.size());
    // A recognisable old name lets a test see whether the import replaced it: 's' gives "old s".
    sound.name = "old " + std::string(1, fill);
}

// Builds a loop of 100 equal 16-bit samples, hence 200 bytes. The level is the content that
// distinguishes two loops once they are files.
LoopData pcmLoop(float rpmRoot, int16_t level)
{
    LoopData loop;
    loop.rpmRoot = rpmRoot;
    loop.rpmMin = rpmRoot - 500.0f;
    loop.rpmMax = rpmRoot + 500.0f;
    loop.format = 0;
    loop.numSamples = 100;
    loop.bytes = 200;
    loop.pcmData.reset(new int16_t[100]);
    for (int i = 0; i < 100; ++i)
        loop.pcmData[i] = level;
    loop.name = "old loop";
    return loop;
}

// i * step has to stay within 16 bits, or the cast changes the value. The largest used here is 499
// * 7 = 3493.
std::vector<int16_t> rampSamples(int n, int16_t step)
{
    std::vector<int16_t> samples(n);
    for (int i = 0; i < n; ++i)
        samples[i] = static_cast<int16_t>(i * step);
    return samples;
}

// The file image expected for a ramp: header, then the samples as they lie in memory. WAV data is
// little-endian, so this matches on a little-endian host.
std::string wavOf(const std::vector<int16_t>& samples)
{
    return makeWavHeader(static_cast<uint32_t>(samples.size())) +
           std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
}

// The Part's runtime file car.kvt: Ogg start and stop, PCM engine loops at
// 1500.7 and 3000 RPM, both ramps.
class ImportedSoundsTest : public ::testing::Test
{
protected:
    // Leaves startAlternative and exhaustLoops without data on purpose: they are passed to the
    // import like the others and must produce neither a file nor a failure.
    ImportedSoundsTest() : acceleration(0), deceleration(1)
    {
        registerNativeLoaderOnce();
        // The trailing slash is needed, because file names are appended to the folder as plain
        // text.
        folder = dir.path() + "/soundSource/";
        std::filesystem::create_directories(folder);
        setOgg(start, 's');
        setOgg(stop, 'p');
        engineLoops.loops.push_back(pcmLoop(1500.7f, 100));
        engineLoops.loops.push_back(pcmLoop(3000.0f, 300));
        acceleration.samples = rampSamples(1000, 3);
        deceleration.samples = rampSamples(800, -2);
    }

    // Points at the fixture's own members, so a second import in the same test starts from what
    // the first one left in them.
    ImportTargets targets()
    {
        return {&start, &startAlternative, &stop, &engineLoops, &exhaustLoops, &acceleration, &deceleration};
    }

    // Every question answered with the answer, and recorded.
    OverwriteQuestion answering(bool answer)
    {
        return [this, answer](const std::string& path) {
            asked.push_back(path);
            return answer;
        };
    }

    TempDir dir;
    std::string folder;
    StaticSoundRuntimeSettings start;
    StaticSoundRuntimeSettings startAlternative;
    StaticSoundRuntimeSettings stop;
    SteadyLoopRuntimeSettings engineLoops;
    SteadyLoopRuntimeSettings exhaustLoops;
    GranularSynthesisSettings acceleration;
    GranularSynthesisSettings deceleration;
    std::vector<std::string> asked;
};
}

TEST_F(ImportedSoundsTest, WritesEverySoundInOrderAndPointsTheProjectAtIt)
{
    // Copied before the import, because the import replaces the ramp's samples with those read
    // back from the file.
    const std::vector<int16_t> accSamples = acceleration.samples;
    const ImportedFiles files = writeImportedSounds(targets(), folder, "car", answering(true));

    // Static sounds come first, then loops, then ramps. The loop at 1500.7 RPM is named by its
    // truncated speed, 1500.
    const std::vector<std::string> expected = {
        folder + "car_start.ogg",         folder + "car_stop.ogg",     folder + "car_1500rpm_engine.wav",
        folder + "car_3000rpm_engine.wav", folder + "car_acc_ramp.wav", folder + "car_dec_ramp.wav"};
    EXPECT_EQ(files.written, expected);
    EXPECT_TRUE(files.failed.empty());
    EXPECT_TRUE(asked.empty()) << "nothing existed to be overwritten";

    EXPECT_EQ(start.name, expected[0]);
    EXPECT_EQ(stop.name, expected[1]);
    EXPECT_EQ(startAlternative.name, "") << "a sound without data writes nothing";
    EXPECT_EQ(engineLoops.loops[0].name, expected[2]);
    EXPECT_EQ(engineLoops.loops[1].name, expected[3]);
    EXPECT_EQ(readFileBytes(expected[0]), oggBytes('s'));
    // 100 samples of two bytes each follow the header.
    EXPECT_EQ(readFileBytes(expected[2]).size(), kWavHeaderBytes + 200);
    EXPECT_EQ(readFileBytes(expected[4]), wavOf(accSamples));

    // The ramps now hold the recordings read back from their files.
    EXPECT_EQ(acceleration.sourceFileName, expected[4]);
    EXPECT_EQ(acceleration.samples, accSamples);
    EXPECT_EQ(deceleration.sourceFileName, expected[5]);
    const std::vector<std::string> onDisk = {"car_1500rpm_engine.wav", "car_3000rpm_engine.wav", "car_acc_ramp.wav",
                                             "car_dec_ramp.wav", "car_start.ogg", "car_stop.ogg"};
    // Listing the whole folder also proves that no temporary or extra file stays behind. The
    // iterator gives entries in no fixed order, hence the sort.
    std::vector<std::string> listed;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        listed.push_back(entry.path().filename().string());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, onDisk);
}

TEST_F(ImportedSoundsTest, LoopsWhoseRpmsTruncateAlikeKeepTheirOwnFiles)
{
    // Both speeds truncate to 1500, so the second loop has to take the _2 name. The opposite
    // levels, 100 and -100, make the two files differ, and a file written twice would be noticed.
    engineLoops.loops.clear();
    engineLoops.loops.push_back(pcmLoop(1500.2f, 100));
    engineLoops.loops.push_back(pcmLoop(1500.7f, -100));
    // Null targets are passed over, so this import deals with engine loops alone.
    const ImportedFiles files = writeImportedSounds({nullptr, nullptr, nullptr, &engineLoops}, folder, "car",
                                                    answering(true));
    ASSERT_EQ(files.written.size(), 2u);
    EXPECT_EQ(files.written[0], folder + "car_1500rpm_engine.wav");
    EXPECT_EQ(files.written[1], folder + "car_1500rpm_engine_2.wav");
    EXPECT_EQ(engineLoops.loops[0].name, files.written[0]);
    EXPECT_EQ(engineLoops.loops[1].name, files.written[1]);
    EXPECT_NE(readFileBytes(files.written[0]), readFileBytes(files.written[1])) << "one sound replaced the other";
}

TEST_F(ImportedSoundsTest, NoToOverwriteKeepsTheExistingFiles)
{
    // 500 samples against the fixture's 1000, so the ramp in memory shows which recording it came
    // from.
    const std::vector<int16_t> older = rampSamples(500, 7);
    writeFileBytes(folder + "car_start.ogg", "older start");
    writeFileBytes(folder + "car_1500rpm_engine.wav", "older loop");
    writeFileBytes(folder + "car_acc_ramp.wav", wavOf(older));

    // Three of the six target files exist. A question is asked for these alone; the other three
    // are written without one, even though each answer would be no.
    const ImportedFiles files = writeImportedSounds(targets(), folder, "car", answering(false));
    EXPECT_EQ(asked, (std::vector<std::string>{folder + "car_start.ogg", folder + "car_1500rpm_engine.wav",
                                               folder + "car_acc_ramp.wav"}));
    EXPECT_EQ(files.written, (std::vector<std::string>{folder + "car_stop.ogg", folder + "car_3000rpm_engine.wav",
                                                       folder + "car_dec_ramp.wav"}));
    EXPECT_EQ(readFileBytes(folder + "car_start.ogg"), "older start");
    EXPECT_EQ(readFileBytes(folder + "car_1500rpm_engine.wav"), "older loop");

    EXPECT_EQ(start.name, folder + "car_start.ogg") << "a kept start sound file is used by name, as loops are";
    EXPECT_EQ(engineLoops.loops[0].name, folder + "car_1500rpm_engine.wav") << "a kept loop file is used by name";
    EXPECT_EQ(acceleration.sourceFileName, folder + "car_acc_ramp.wav");
    EXPECT_EQ(acceleration.samples, older) << "a kept ramp file is read back";

    // Yes replaces them.
    asked.clear();
    // All six files exist by now, three from the setup and three from the first import, so there
    // are six questions. Names are counted afresh for each import: a counter kept from the first
    // would give new _2 names and no question for the loops.
    const ImportedFiles again = writeImportedSounds(targets(), folder, "car", answering(true));
    EXPECT_EQ(asked.size(), 6u);
    EXPECT_EQ(again.written.size(), 6u);
    EXPECT_EQ(readFileBytes(folder + "car_start.ogg"), oggBytes('s'));
}

TEST_F(ImportedSoundsTest, WhatCannotBeWrittenIsNamedAndChangesNothing)
{
    // 3e9 is above 2^31, so this loop has no file name. It is reported by a description instead,
    // at its own place in the list of failures.
    engineLoops.loops.push_back(pcmLoop(3.0e9f, 1));
    const std::vector<int16_t> accSamples = acceleration.samples;
    // A file where the sound folder should be.
    const std::string blocked = dir.file("blocked/");
    writeFileBytes(dir.file("blocked"), "a file");
    CapturedLog log;
    const ImportedFiles files = writeImportedSounds(targets(), blocked, "car", answering(true));
    EXPECT_TRUE(files.written.empty());
    EXPECT_EQ(files.failed,
              (std::vector<std::string>{blocked + "car_start.ogg", blocked + "car_stop.ogg",
                                        blocked + "car_1500rpm_engine.wav", blocked + "car_3000rpm_engine.wav",
                                        "engine loop at 3e+09 RPM", blocked + "car_acc_ramp.wav",
                                        blocked + "car_dec_ramp.wav"}));
    // A failed static sound keeps its old name, unlike a loop. A failed ramp keeps its samples and
    // gets no source file, so the project never refers to a recording that was not written.
    EXPECT_EQ(start.name, "old s");
    EXPECT_EQ(engineLoops.loops[0].name, blocked + "car_1500rpm_engine.wav")
        << "a loop is named after its file in either case, so the project keeps it";
    EXPECT_EQ(acceleration.sourceFileName, "");
    EXPECT_EQ(acceleration.samples, accSamples);
    EXPECT_NE(log.errors, "");
}

TEST_F(ImportedSoundsTest, LinksInTheSoundFolderAreNeverWrittenThrough)
{
    // The link targets lie outside the sound folder, so a write that followed a link would show up
    // there.
    const std::string outside = dir.file("outside/");
    std::filesystem::create_directories(outside);
    writeFileBytes(outside + "victim.ogg", "victim");
    // A link to another file, a dangling link, and a link to a folder's file.
    ASSERT_EQ(symlink((outside + "victim.ogg").c_str(), (folder + "car_start.ogg").c_str()), 0);
    ASSERT_EQ(symlink((outside + "planted.ogg").c_str(), (folder + "car_stop.ogg").c_str()), 0);
    ASSERT_EQ(symlink((outside + "planted.wav").c_str(), (folder + "car_1500rpm_engine.wav").c_str()), 0);
    ASSERT_EQ(symlink((outside + "ramp.wav").c_str(), (folder + "car_acc_ramp.wav").c_str()), 0);

    CapturedLog log;
    const ImportedFiles files = writeImportedSounds(targets(), folder, "car", answering(true));
    EXPECT_TRUE(asked.empty()) << "a link is not offered for replacing";
    EXPECT_EQ(files.failed, (std::vector<std::string>{folder + "car_start.ogg", folder + "car_stop.ogg",
                                                      folder + "car_1500rpm_engine.wav",
                                                      folder + "car_acc_ramp.wav"}));
    // One refused link does not stop the import: the remaining loop and ramp are still written.
    EXPECT_EQ(files.written, (std::vector<std::string>{folder + "car_3000rpm_engine.wav",
                                                       folder + "car_dec_ramp.wav"}));
    EXPECT_EQ(readFileBytes(outside + "victim.ogg"), "victim");
    // Opening a dangling link for writing would create its target, so none of these may exist
    // afterwards.
    for (const char* planted : {"planted.ogg", "planted.wav", "ramp.wav"})
        EXPECT_FALSE(pathExists(outside + planted)) << planted;
    EXPECT_EQ(start.name, "old s") << "a sound that was not written keeps its name";
    EXPECT_EQ(engineLoops.loops[0].name, folder + "car_1500rpm_engine.wav") << "a loop is named in either case";
    EXPECT_EQ(acceleration.sourceFileName, "");
    EXPECT_NE(log.errors.find("Error: Import: '" + folder + "car_start.ogg' is a link: it is not written through."),
              std::string::npos)
        << log.errors;

    // The writer itself refuses a link made after the look (a race).
    std::filesystem::remove(folder + "car_3000rpm_engine.wav");
    // A link cannot be made over an existing name, which is why the file the import wrote here is
    // removed first.
    ASSERT_EQ(symlink((outside + "late.wav").c_str(), (folder + "car_3000rpm_engine.wav").c_str()), 0);
    EXPECT_FALSE(writeSoundFile(false, engineLoops.loops[1].pcmData.get(), 100, 200,
                                folder + "car_3000rpm_engine.wav"));
    EXPECT_FALSE(pathExists(outside + "late.wav"));
}

TEST_F(ImportedSoundsTest, RampGrainsBecomeBaseFrequencyTagsAndTheFilterList)
{
    // Grains one and three are enabled and span 100 samples each, 0 to 99 and 210 to 309. At 44100
    // samples per second that is 44100 / 100 = 441 Hz, stored under the grain's first sample. The
    // two disabled grains add no tag; their first samples, 100 and 310, go into the filter list.
    acceleration.grains = {{0, 99, 1000.0f, true}, {100, 209, 1100.0f, false}, {210, 309, 1200.0f, true},
                           {310, 399, 1300.0f, false}};
    acceleration.baseFrequencyTags = {{5, 50.0f}};
    deceleration.baseFrequencyTags = {{7, 70.0f}};
    writeImportedSounds(targets(), folder, "car", answering(true));

    // Two tags and no third: the earlier tag at sample 5 is replaced together with the rest of the
    // list.
    EXPECT_EQ(acceleration.baseFrequencyTags.size(), 2u);
    EXPECT_FLOAT_EQ(acceleration.baseFrequencyTags.at(0), 441.0f);
    EXPECT_FLOAT_EQ(acceleration.baseFrequencyTags.at(210), 441.0f);
    EXPECT_EQ(acceleration.filterGrains, (std::vector<int>{100, 310}));
    // The grains themselves survive the import with their enable flags, although the samples are
    // read back from the file.
    EXPECT_FALSE(acceleration.grains[1].enable);
    EXPECT_TRUE(acceleration.grains[2].enable);
    EXPECT_EQ(deceleration.baseFrequencyTags.size(), 1u) << "a ramp without grains keeps its tags";
}
