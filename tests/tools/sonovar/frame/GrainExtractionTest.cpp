/*
 * Sends the extraction command to the main frame and checks what comes back: the grains in the two
 * ramps' settings, the log text, the message boxes and the marks in the spectrum view. A test
 * first chooses ramp recordings and writes base frequency tags into their settings, then loads the
 * tags of the ramp shown as the view's points, and only then extracts. One command processes both
 * ramps, so a test that tags just one of them must queue an answer for the other's failure box
 * beforehand.
 */
#include "GranularFrameTest.h"
#include "RampFixtures.h"

#include "sonovar/frame/CommandIds.h"
#include "sonovar/frame/TessaroFrame.h"
#include "sonovar/panels/SettingsPanelGranular.h"
#include "sonovar/views/CentralPanel.h"
#include "sonovar/views/FrequencyPanel.h"
#include "sonovar/views/logic/SpectrumPoints.h"
#include "support/CapturedLog.h"
#include "synthesis/GranularSynthesisSettings.h"

#include <wx/checkbox.h>
#include <wx/spinctrl.h>

#include <cmath>

namespace
{
constexpr int kAcc = SettingsPanelGranular::kAcc;
constexpr int kDec = SettingsPanelGranular::kDec;
constexpr double kTwoPi = 6.283185307179586;
// The frame's messages go on with a colon of their own, so the full text reads "ACC : Number of
// grains" and the tests append ": " themselves.
const char* const kAccPrefix = "TessaroFrame::extractAndRefineGrains: ACC ";
const char* const kDecPrefix = "TessaroFrame::extractAndRefineGrains: DEC ";

// Tags on the chirp's true base frequency, count of them spread over its tone.
void tagChirp(GranularSynthesisSettings& ramp, double seconds, double startHz, double endHz, int count)
{
    ramp.baseFrequencyTags.clear();
    const int last = static_cast<int>(seconds * 44100) - 1;
    for (int i = 0; i < count; ++i)
    {
        // Needs a count of at least 2. Over 4 s, last is 176399 and five tags land on 0, 44099,
        // 88199, 132299 and 176399, so the first and the last sample both carry one.
        const int sample = last * i / (count - 1);
        ramp.baseFrequencyTags[sample] = static_cast<float>(chirpFrequencyAt(sample, seconds, startHz, endHz));
    }
}

// A steady 60 Hz engine tone whose waveform jumps jumpSamples later at
// jumpAt: the grain pair across the jump does not line up.
std::vector<int16_t> toneWithJump(double seconds, int jumpAt, int jumpSamples)
{
    std::vector<int16_t> samples(static_cast<size_t>(seconds * 44100));
    for (size_t i = 0; i < samples.size(); ++i)
    {
        // From jumpAt on, the tone repeats what it played jumpSamples earlier. At 60 Hz a period
        // is 735 samples, so a jump of 180 samples is about a quarter period, or 4.1 ms.
        const double t = (static_cast<double>(i) - (static_cast<int>(i) >= jumpAt ? jumpSamples : 0)) / 44100.0;
        const double phase = kTwoPi * 60.0 * t;
        const double value = 0.45 * std::sin(phase) + 0.25 * std::sin(2 * phase) + 0.15 * std::sin(3 * phase);
        samples[i] = static_cast<int16_t>(std::lround(value * 32767.0));
    }
    return samples;
}

// "Start Granular Synthesis" on ramps chosen in the granular panel.
class GrainExtractionTest : public GranularFrameTest
{
protected:
    void extract() { sendCommand(CommandId::ExtractAndRefineGrains); }

    // The deceleration ramp chosen with tags of its own, then the
    // acceleration ramp chosen (and shown) with its tags as the view's points.
    void chooseBothTagged()
    {
        chooseChirp(kDec, "dec.wav", 3.0, 120.0, 60.0);
        tagChirp(*dec, 3.0, 120.0, 60.0, 5);
        chooseChirp(kAcc, "acc.wav", 4.0, 60.0, 120.0);
        tagChirp(*acc, 4.0, 60.0, 120.0, 5);
        // The tags went straight into the settings, so the view has to load them to hold the same
        // points as the ramp.
        spectrum->loadBaseFrequencyPoints();
        ASSERT_EQ(points->pointCount(), 5u);
    }

    // A ramp of ten 441-sample grains at 100 Hz, refinement off.
    void tenGrainRamp(const std::vector<int>& filters)
    {
        chooseChirp(kAcc, "acc.wav", 1.0, 100.0, 100.0);
        // 44100 / 100 gives grains of 441 samples, and the tags end at 4410, so ten grains are cut
        // although the recording lasts a full second.
        acc->baseFrequencyTags = {{0, 100.0f}, {4410, 100.0f}};
        // Each entry is the start sample of a grain, not its index: 882 stands for grain 2.
        acc->filterGrains = filters;
        spectrum->loadBaseFrequencyPoints();
        panel->getDisableAutoFeedback(kAcc)->SetValue(true);
    }

    static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
};
}

TEST_F(GrainExtractionTest, BothRampsAreCutRefinedJudgedAndShown)
{
    chooseBothTagged();
    const auto decTags = dec->baseFrequencyTags;
    // The controls and the settings both start away from the runtime defaults of 3 and 20. Both
    // are set by hand, as setting a wxSpinCtrl from code sends no event that would carry the value
    // over.
    panel->getWindowGrainsControl(kAcc)->SetValue(1);
    panel->getFadeSamplesControl(kAcc)->SetValue(50);
    acc->windowSize = 1;
    acc->crossfade = 50;

    CapturedLog log;
    extract();
    EXPECT_TRUE(prompts.records().empty()) << "no failure box";
    ASSERT_GT(acc->grains.size(), 100u);
    ASSERT_GT(dec->grains.size(), 100u);
    EXPECT_TRUE(has(log.errors, std::string(kAccPrefix) + ": Number of grains extracted=" +
                                    std::to_string(acc->grains.size()) + " / Number of disabled grains=0 / 100 % "
                                                                         "active grains.\n"))
        << log.errors;
    EXPECT_TRUE(has(log.logged, "---- Grains auto-correlation ----\n"));
    EXPECT_TRUE(has(log.logged, "---> Grains auto-correlation (error<0.5ms delay) = "));

    // Each ramp was cut from its own tags: the deceleration ramp's grains fall.
    EXPECT_EQ(dec->baseFrequencyTags, decTags) << "the view's points belong to the ramp shown";
    // A grain's rpm is 120 times its base frequency, so 14400 RPM comes back here as 120 Hz.
    EXPECT_NEAR(dec->grains.front().rpm / 120.0, 120.0, 3.0);
    EXPECT_NEAR(dec->grains.back().rpm / 120.0, 60.0, 3.0);
    EXPECT_NEAR(acc->grains.front().rpm / 120.0, 60.0, 3.0);
    EXPECT_NEAR(acc->grains.back().rpm / 120.0, 120.0, 3.0);
    for (const GrainData& grain : acc->grains)
    {
        // The pitch rises within a grain, so its rpm is compared with the chirp at the grain's
        // middle sample.
        const double middle = (grain.wavStartIndex + grain.wavEndIndex) / 2.0;
        ASSERT_NEAR(grain.rpm / 120.0, chirpFrequencyAt(middle, 4.0, 60.0, 120.0), 0.5)
            << "refined grain at " << grain.wavStartIndex;
    }

    // The shown ramp's feedback, and the runtime defaults in its row.
    size_t feedback = 0;
    for (const auto& entry : spectrum->m_feedbackPoints)
        feedback += entry.second.size();
    EXPECT_EQ(feedback, acc->grains.size());
    EXPECT_EQ(acc->windowSize, 3);
    EXPECT_EQ(acc->crossfade, 20);
    EXPECT_EQ(panel->getWindowGrainsControl(kAcc)->GetValue(), 3);
    EXPECT_EQ(panel->getFadeSamplesControl(kAcc)->GetValue(), 20);
    EXPECT_EQ(status(1), "Ready");
    EXPECT_EQ(frame->getPreviousRampType(), 0);
    EXPECT_TRUE(spectrum->m_showPlayWindow);
}

TEST_F(GrainExtractionTest, ARampWithoutTagsFailsAloneWithItsBox)
{
    chooseChirp(kAcc, "acc.wav", 4.0, 60.0, 120.0);
    tagChirp(*acc, 4.0, 60.0, 120.0, 4);
    spectrum->loadBaseFrequencyPoints();
    // Queued before the command, because the box appears while extract() runs.
    prompts.acknowledgeMessage();
    CapturedLog log;
    extract();
    ASSERT_EQ(prompts.records().size(), 1u);
    EXPECT_EQ(prompts.records()[0].text, "Error in grains extraction.");
    EXPECT_EQ(prompts.records()[0].caption, "Warning");
    EXPECT_EQ(prompts.records()[0].style & wxICON_EXCLAMATION, wxICON_EXCLAMATION);
    EXPECT_TRUE(has(log.errors, std::string("Error:") + kDecPrefix + ": No input base frequencies.\n")) << log.errors;
    EXPECT_FALSE(acc->grains.empty()) << "the other ramp still runs";
    EXPECT_TRUE(dec->grains.empty());
    EXPECT_FALSE(spectrum->m_feedbackPoints.empty()) << "the shown ramp's feedback";
    EXPECT_EQ(status(1), "Ready");
}

TEST_F(GrainExtractionTest, HalfTheGrainsFilteredFailsTheVerdictButKeepsTheGrains)
{
    // Five of the ten grains are named by their start samples, leaving 50 % active, which is under
    // the 60 % the verdict asks for.
    tenGrainRamp({0, 441, 882, 1323, 1764});
    prompts.acknowledgeMessage();  // the acceleration ramp
    prompts.acknowledgeMessage();  // the deceleration ramp has no tags
    CapturedLog log;
    extract();
    ASSERT_EQ(acc->grains.size(), 10u);
    EXPECT_TRUE(has(log.errors, std::string(kAccPrefix) +
                                    ": Number of grains extracted=10 / Number of disabled grains=5 / 50 % active "
                                    "grains.\n"))
        << log.errors;
    EXPECT_TRUE(has(log.errors, std::string(kAccPrefix) +
                                    ": Baseline frequency is too erroneous. Number of active grains < 60 %\n"));
    EXPECT_EQ(spectrum->m_filteredGrains, (std::set<int>{0, 1, 2, 3, 4})) << "the disabled grains are marked";
    // The 100 Hz of the tags times 120.
    EXPECT_TRUE(has(log.logged, "Add filter grain: RPM=12000.00\n"));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(acc->grains[i].wavStartIndex, 441 * i) << "without refinement the extracted grains stay";
}

TEST_F(GrainExtractionTest, MoreFilterEntriesThanGrainsFailInsteadOfWrappingAround)
{
    std::vector<int> filters;
    // Starts from 0 to 4410, though the tenth and last grain starts at 3969, so one entry matches
    // no grain.
    for (int i = 0; i < 11; ++i)
        filters.push_back(441 * i);
    tenGrainRamp(filters);
    prompts.acknowledgeMessage();
    prompts.acknowledgeMessage();
    CapturedLog log;
    extract();
    // Ten grains minus eleven entries would be negative, or huge in unsigned arithmetic; the
    // reported share stays at 0 %.
    EXPECT_TRUE(has(log.errors, std::string(kAccPrefix) +
                                    ": Number of grains extracted=10 / Number of disabled grains=11 / 0 % active "
                                    "grains.\n"))
        << log.errors;
    EXPECT_TRUE(has(log.errors, std::string(kAccPrefix) + ": Baseline frequency is too erroneous."));
}

TEST_F(GrainExtractionTest, DisableAutoFeedbackKeepsTheExtractedGrainsWithoutStatistics)
{
    tenGrainRamp({});
    prompts.acknowledgeMessage();  // the deceleration ramp
    CapturedLog log;
    extract();
    ASSERT_EQ(acc->grains.size(), 10u);
    EXPECT_FALSE(has(log.logged, "Grains auto-correlation"));
    EXPECT_TRUE(has(log.errors, "/ 100 % active grains.\n"));
}

TEST_F(GrainExtractionTest, TheAutoFilterDisablesTheGrainThatDoesNotLineUp)
{
    const std::string path = folders->file("jump.wav");
    // The jump sits at 1 s, which is exactly 60 periods of 735 samples, and its 4.1 ms delay is
    // over the 2 ms limit named in the log.
    writeRampWav(path, toneWithJump(2.0, 44100, 180));
    choose(kAcc, path);
    acc->baseFrequencyTags = {{0, 60.0f}, {88000, 60.0f}};
    spectrum->loadBaseFrequencyPoints();
    prompts.acknowledgeMessage();  // the deceleration ramp
    CapturedLog log;
    extract();

    ASSERT_EQ(spectrum->m_autoFilteredGrains.size(), 1u) << log.logged;
    const int bad = spectrum->m_autoFilteredGrains[0];
    // The mark may fall on the grain that holds the jump or on the one before it, hence the extra
    // period of 735 samples in the next check.
    EXPECT_LE(acc->grains[bad].wavStartIndex, 44100);
    EXPECT_GE(acc->grains[bad].wavEndIndex + 735, 44100) << "the pair across the jump";
    for (size_t i = 0; i < acc->grains.size(); ++i)
        EXPECT_EQ(acc->grains[i].enable, static_cast<int>(i) != bad) << "grain " << i;
    EXPECT_TRUE(has(log.logged, "---> Number grains above 2ms error = 1\n")) << log.logged;
    EXPECT_TRUE(has(log.logged, "----> delay=")) << log.logged;
    EXPECT_TRUE(acc->filterGrains.empty()) << "the filter list stays the designer's";

    // Without the auto filter the marks go and every grain plays.
    panel->getAutoFilterGrains()->SetValue(false);
    prompts.acknowledgeMessage();
    extract();
    EXPECT_TRUE(spectrum->m_autoFilteredGrains.empty());
    for (const GrainData& grain : acc->grains)
        EXPECT_TRUE(grain.enable);
}

TEST_F(GrainExtractionTest, NothingHappensInSteadyLoopModeOrWithoutASpectrum)
{
    CapturedLog log;
    extract();
    // Before any ramp is chosen, the command ends with this one log line and no box.
    EXPECT_EQ(log.logged, "> TessaroFrame::onExtractAndRefineGrains: Spectrum not computed.\n");
    EXPECT_EQ(log.errors, "");

    chooseBothTagged();
    sendCommand(CommandId::ModeSteadyLoop);
    // A second capture begins after the loading and the mode switch, so that what it holds comes
    // from extract() alone.
    CapturedLog steady;
    extract();
    // Both ramps have tags here, so the mode alone keeps them from being cut.
    EXPECT_TRUE(acc->grains.empty());
    EXPECT_TRUE(dec->grains.empty());
    EXPECT_EQ(steady.logged + steady.errors, "");
    EXPECT_TRUE(prompts.records().empty());
}
