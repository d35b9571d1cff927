/*
 * Checks the copies between the frame's live settings objects and the two data sets, project and
 * runtime file. ProjectModel is a bundle of pointers, so each copy writes straight into the
 * fixture's members. Each test first plants leftovers in the live objects, then checks that the
 * copy clears what belongs to the previous project and keeps what identifies the object, such as
 * its stop, alternative or engine flag.
 */
#include "sonovar/frame/logic/ProjectCopy.h"
#include "synthesis/ProjectData.h"
#include "synthesis/RuntimeData.h"

#include <gtest/gtest.h>

namespace
{
// The frame's own set of settings objects.
class ProjectCopyTest : public ::testing::Test
{
protected:
    // The order has to follow ProjectModel's fields: several neighbours share a type, so swapping
    // two of them would still compile.
    ProjectModel model()
    {
        return {&start, &startAlternative, &stop, &acceleration, &deceleration, &engineLoops, &exhaustLoops,
                &engineLoad, &exhaustLoad, &fade};
    }

    // The flags are stop and alternative, in that order. They say which sound the object is, so no
    // copy may overwrite them.
    StaticSoundSettings start{false, false};
    StaticSoundSettings startAlternative{false, true};
    StaticSoundSettings stop{true, false};
    GranularSynthesisSettings acceleration{0};
    GranularSynthesisSettings deceleration{1};
    SteadyLoopSettings engineLoops{1};
    SteadyLoopSettings exhaustLoops{0};
    LoadSimulationSettings engineLoad{true};
    LoadSimulationSettings exhaustLoad{false};
    uint32_t fade = 0;
};

LoopData loopAt(float rpmRoot)
{
    LoopData loop;
    loop.rpmRoot = rpmRoot;
    loop.name = "loop.wav";
    return loop;
}
}

TEST_F(ProjectCopyTest, ALoadedProjectReplacesTheWholeSetAndASaveTakesTheGivenLoadSimulations)
{
    ProjectData loaded;
    loaded.start.name = "start.wav";
    loaded.start.rpm = 900;
    loaded.acceleration.sourceFileName = "acc.wav";
    loaded.acceleration.baseFrequencyTags[10] = 40.0f;
    loaded.engineLoops.loops.push_back(loopAt(1200.0f));
    loaded.load.outputGain = 0.5f;
    loaded.fadeMaxTimeMs = 250;
    exhaustLoops.loops.push_back(loopAt(800.0f));
    copyProjectIntoModel(loaded, model());
    EXPECT_EQ(start.name, "start.wav");
    EXPECT_EQ(start.rpm, 900);
    EXPECT_FALSE(start.isStop) << "the kind stays the start sound's";
    EXPECT_EQ(acceleration.sourceFileName, "acc.wav");
    EXPECT_EQ(acceleration.baseFrequencyTags.at(10), 40.0f);
    ASSERT_EQ(engineLoops.loops.size(), 1u);
    EXPECT_TRUE(exhaustLoops.loops.empty()) << "the previous project's exhaust loops go";
    EXPECT_EQ(engineLoad.outputGain, 0.5f);
    EXPECT_TRUE(engineLoad.isEngine);
    EXPECT_FALSE(exhaustLoad.isEngine);
    EXPECT_EQ(fade, 250u);

    // A save: the load simulations given (the panels' settings without an audition).
    LoadSimulationRuntimeSettings designerEngine;
    // The live engine gain is set to 0 below while this one is 0.25, so the saved value shows
    // which of the two was used.
    designerEngine.outputGain = 0.25f;
    LoadSimulationRuntimeSettings designerExhaust;
    designerExhaust.inputGain = 2.0f;
    engineLoad.outputGain = 0.0f;  // muted for listening
    ProjectData saved;
    copyModelIntoProject(model(), designerEngine, designerExhaust, saved);
    // The gains come from the arguments, yet the engine and exhaust flags must still end up on
    // their own sides.
    EXPECT_EQ(saved.load.outputGain, 0.25f);
    EXPECT_TRUE(saved.load.isEngine);
    EXPECT_EQ(saved.loadExhaust.inputGain, 2.0f);
    EXPECT_FALSE(saved.loadExhaust.isEngine);
    EXPECT_EQ(saved.start.name, "start.wav");
    EXPECT_EQ(saved.acceleration.baseFrequencyTags.at(10), 40.0f);
    EXPECT_EQ(saved.engineLoops.loops.size(), 1u);
    // The model's fade is 250 at this point, from the load above, but the copy leaves the
    // project's own value alone.
    EXPECT_EQ(saved.fadeMaxTimeMs, 0) << "the fade time is the caller's";
}

TEST_F(ProjectCopyTest, AnImportLeavesNothingOfThePreviousProjectsRamps)
{
    acceleration.sourceFileName = "old acc.wav";
    acceleration.formatText = "old format";
    acceleration.baseFrequencyTags[5] = 30.0f;
    acceleration.filterGrains = {5};
    acceleration.fftWindowSize = 4096;
    deceleration.sourceFileName = "old dec.wav";
    RuntimeData runtime;
    runtime.start.name = "kvt start";
    // The runtime data brings samples but no source file, so an old file name or tag left in the
    // ramp would describe a different recording.
    runtime.deceleration.samples = {1, 2, 3};
    runtime.loops.loops.push_back(loopAt(1500.7f));
    runtime.exhaustLoad.outputGain = 0.5f;
    runtime.fadeMaxTimeMs = 200;
    copyRuntimeIntoModel(runtime, model());
    EXPECT_EQ(acceleration.sourceFileName, "");
    EXPECT_EQ(acceleration.formatText, "");
    EXPECT_TRUE(acceleration.baseFrequencyTags.empty());
    EXPECT_TRUE(acceleration.filterGrains.empty());
    EXPECT_EQ(acceleration.fftWindowSize, 4096) << "the analysis settings stay";
    EXPECT_EQ(deceleration.sourceFileName, "");
    EXPECT_EQ(deceleration.samples.size(), 3u);
    EXPECT_EQ(start.name, "kvt start");
    EXPECT_FALSE(start.isAlternative);
    ASSERT_EQ(engineLoops.loops.size(), 1u);
    // The loops are replaced, but the object stays the engine's.
    EXPECT_EQ(engineLoops.isEngine, 1);
    EXPECT_EQ(exhaustLoad.outputGain, 0.5f);
    EXPECT_FALSE(exhaustLoad.isEngine);
    EXPECT_EQ(fade, 200u);
}

TEST(FadeTimeToSave, ZeroSavesTheDefault)
{
    // Zero is the one value replaced; even 1 ms is saved as given.
    EXPECT_EQ(fadeTimeToSave(0), 3000);
    EXPECT_EQ(fadeTimeToSave(1), 1);
    EXPECT_EQ(fadeTimeToSave(250), 250);
}
