/*
 * Checks the state of a new ProjectData and the text that dump prints for one with a few values
 * set. The first test fixes the defaults that tell otherwise equal parts apart, such as start from
 * stop and engine from exhaust. The second builds the whole expected text from small helpers, one
 * for each kind of block, and compares it with the captured log in a single step, so a changed
 * order, number format or blank line fails.
 */
#include "synthesis/ProjectData.h"

#include "support/CapturedLog.h"

#include <gtest/gtest.h>

#include <string>

TEST(ProjectDataTest, FreshProjectHasNoSoundsAndResetLoadSimulations)
{
    const ProjectData project;
    EXPECT_FALSE(project.start.isStop);
    EXPECT_FALSE(project.start.isAlternative);
    EXPECT_TRUE(project.stop.isStop);
    EXPECT_FALSE(project.stop.isAlternative);
    EXPECT_FALSE(project.startAlternative.isStop);
    EXPECT_TRUE(project.startAlternative.isAlternative);
    // A new sound has neither kind of sample data: pcmData is for 16-bit samples and oggData for
    // an encoded stream.
    for (const StaticSoundSettings* sound : {&project.start, &project.stop, &project.startAlternative})
    {
        EXPECT_TRUE(sound->name.empty());
        EXPECT_EQ(sound->pcmData, nullptr);
        EXPECT_EQ(sound->oggData, nullptr);
    }

    EXPECT_EQ(project.acceleration.rampType, 0);
    EXPECT_EQ(project.deceleration.rampType, 1);
    // The qualified name reads the member of the base class. If the derived class declared a
    // rampType of its own, the line above could pass while code that works on the base saw another
    // value.
    EXPECT_EQ(project.deceleration.GranularSynthesisRuntimeSettings::rampType, 1);
    EXPECT_TRUE(project.acceleration.samples.empty());
    EXPECT_TRUE(project.deceleration.grains.empty());

    EXPECT_EQ(project.engineLoops.isEngine, 1);
    EXPECT_EQ(project.exhaustLoops.isEngine, 0);
    EXPECT_TRUE(project.engineLoops.loops.empty());
    EXPECT_TRUE(project.exhaustLoops.loops.empty());

    EXPECT_EQ(project.fadeMaxTimeMs, 0);

    EXPECT_TRUE(project.load.isEngine);
    EXPECT_FALSE(project.loadExhaust.isEngine);
    for (const LoadSimulationSettings* load : {&project.load, &project.loadExhaust})
    {
        // The points at 0 and 1 mark the two ends of the load range. A new one is fully wet,
        // unlike a point read from a project file without a wet value, which comes out as 0.
        ASSERT_EQ(load->loadPoints.size(), 2u);
        EXPECT_EQ(load->loadPoints[0].load, 0.0f);
        EXPECT_EQ(load->loadPoints[1].load, 1.0f);
        EXPECT_EQ(load->loadPoints[1].wet, 1.0f);
    }
}

TEST(ProjectDataTest, DumpPrintsEveryPartUnderItsHeading)
{
    ProjectData project;
    project.start.name = "start.wav";
    project.startAlternative.name = "alternative.ogg";
    // Format 1 is printed as ogg. The other two sounds keep the default of 0 and are printed as
    // 16bit pcm.
    project.startAlternative.format = 1;
    project.stop.name = "stop.wav";
    project.stop.fadeMs = 150;
    project.fadeMaxTimeMs = 2500;
    GrainData grain;
    grain.wavStartIndex = 10;
    grain.wavEndIndex = 99;
    grain.rpm = 1200.0f;
    // One grain is enough to make the dump print the window, crossfade and range lines, which it
    // leaves out for the ramp without grains.
    project.acceleration.grains.push_back(grain);
    LoopData loop;
    loop.name = "idle.wav";
    loop.rpmMin = 700.0f;
    loop.rpmMax = 1100.0f;
    loop.rpmRoot = 900.0f;
    project.engineLoops.loops.push_back(std::move(loop));
    // Gains are linear in the model and printed in decibels, 20 * log10(gain): 10 becomes 20.00,
    // and the 0.1 set on the next line becomes -20.00.
    project.load.inputGain = 10.0f;
    project.loadExhaust.outputGain = 0.1f;
    // Takes away the point at load 1, so the two load simulations print different point counts and
    // a fixed count in the dump would be noticed.
    project.loadExhaust.loadPoints.pop_back();

    // The file argument carries the format text as well, since both stand on the same line of the
    // dump. Sizes and gain are literals because none of the sounds here has data or a changed
    // gain.
    auto staticSound = [](const std::string& file, int fadeMs) {
        return "==== StaticSoundRuntimeSettings ====\n"
               "filename=" + file + " numSamples=0 bytes=0\n"
               "gain dB=0.00\n"
               "fade time (ms): " + std::to_string(fadeMs) + "\n"
               "rpm fade: 0\n"
               "equal power fade: false\n";
    };
    // The empty line under the EQ heading is where bands would be listed; these points have none.
    // The text fits every point, since none of their values was changed.
    const std::string loadPoint = "\tEQ:\n"
                                  "\n"
                                  "\tlfo: amplitudeDb=0.00 offsetDb=0.00\n"
                                  "\tdistortion drive: 0.00 0.00 0.00\n"
                                  "\twet=1.00 dry=0.00 gainDb=0.00\n"
                                  "\n";
    // Takes the decibel values as finished text, so the expectation doesn't repeat the conversion
    // that is under test. The second point is added just for a count of 2.
    auto loadSimulation = [&](const char* inputDb, const char* outputDb, int points) {
        std::string text = std::string("==== LoadSimulationRuntimeSettings ====\n"
                                       "distortion before EQ=0\n"
                                       "input gain dB=") +
                           inputDb + "\noutput gain dB=" + outputDb +
                           "\nreverse phase=0\n"
                           "== LFO general settings ==\n"
                           "waveform=TRIANGLE harmonic=6 fadeStartRpm=0.00 fadeRpmEnd=0.00 "
                           "fadeRpmMinScaleValue=0.00\n"
                           "== Distortion general settings ==\n"
                           "low band: max freq=0.00Hz type=SINUS\n"
                           "mid band: max freq=0.00Hz type=SINUS\n"
                           "high band: type=SINUS\n"
                           "== Load points (numPoints=" +
                           std::to_string(points) + ") ==\n";
        text += "load point=0.00\n" + loadPoint;
        if (points == 2)
            text += "load point=1.00\n" + loadPoint;
        return text;
    };

    // A loop prints its gain as 0, without decimals, while a static sound prints 0.00. The ramp
    // with grains is followed by one that ends after its grain count.
    const std::string expected =
        "* Start\n" + staticSound("start.wav format=16bit pcm", 0) +
        "* Start alternative\n" + staticSound("alternative.ogg format=ogg", 0) +
        "* Stop\n" + staticSound("stop.wav format=16bit pcm", 150) +
        "* Extra Settings\n"
        "==== Fade Settings ====\n"
        "rpm fade max time (ms): 2500\n"
        "* Granular\n"
        "==== GranularSynthesisRuntimeSettings ====\n"
        "Ramp type=0\n"
        "Num grains=1\n"
        "\tid=0 wavStartIndex=10 wavEndIndex=99 rpm=1200.00 enable=1\n"
        "window size=3\n"
        "crossfade size=20\n"
        "min/max grain size=0 0\n"
        "min/max RPM=0.00 0.00\n"
        "==== GranularSynthesisRuntimeSettings ====\n"
        "Ramp type=1\n"
        "Num grains=0\n"
        "* Engine\n"
        "==== SteadyLoopRuntimeSettings ====\n"
        "Number of steady loops=1\n"
        "filename=idle.wav format=16bit pcm rpmRoot=900.00 rpmMin=700.00 rpmMax=1100.00 curveAlpha=0.00 gainDb=0 "
        "numSamples=0 bytes=0\n" +
        loadSimulation("20.00", "0.00", 2) +
        "* Exhaust\n"
        "==== SteadyLoopRuntimeSettings ====\n"
        "Number of steady loops=0\n" +
        loadSimulation("0.00", "-20.00", 1);

    // Created after the project is filled, so the captured text is from dump alone.
    CapturedLog log;
    project.dump();
    EXPECT_EQ(log.logged, expected);
    EXPECT_EQ(log.errors, "");
}
