// The play panel in granular mode: two constant ramps (acceleration 0.25,
// deceleration -0.125, so the output tells which one plays) and an Ogg sine
// exhaust, through the stepped output.

#include "PlaybackRig.h"
#include "RampFixtures.h"

#include "sonovar/frame/CommandIds.h"
#include "sonovar/panels/SettingsPanelGranular.h"
#include "sonovar/views/CentralPanel.h"
#include "sonovar/views/FrequencyPanel.h"
#include "support/ClickDetector.h"
#include "synthesis/GranularSynthesisSettings.h"
#include "synthesis/SonovarToolStreamSource.h"
#include "synthesis/SteadyLoopSettings.h"

#include <wx/textctrl.h>

namespace
{
// Each test starts with the frame in granular mode, both ramps and one exhaust loop in place, and
// nothing playing yet. Ramps are numbered as in the panel's rampType: 0 is acceleration, 1 is
// deceleration.
class PlayPanelGranularTest : public PlaybackTest
{
protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        // A fatal assertion leaves only the function it stands in, so a failed base set-up comes
        // back here as if nothing had happened. Without this check the code below would go on with
        // a rig that is not ready.
        if (HasFatalFailure())
            return;
        openFrame();
        sendCommand(CommandId::ModeGranular);
        ramp(0) = constantRamp(kEngineValue, 0);
        ramp(1) = constantRamp(kDecelerationValue, 1);
        frame->getExhaustLoops()->loops.push_back(oggLoop(800.0f, 4000.0f, 1500.0f));
        *frame->getFadeMaxTimeMs() = 100;
    }

    // Returns the frame's own settings and not a copy, so a test can replace a whole ramp or
    // change a single field such as crossfade. Any number other than 0 gives the deceleration
    // ramp.
    GranularSynthesisRuntimeSettings& ramp(int rampType)
    {
        return *(rampType == 0 ? frame->getAccSettings() : frame->getDecSettings());
    }

    // Both ramps are constant and the exhaust sine averages towards zero, so the sign of this mean
    // tells which ramp plays: above zero for acceleration, below zero for deceleration.
    double heardMean(double seconds = 0.1) { return meanOf(output->lastLeft(seconds)); }
};
}

TEST_F(PlayPanelGranularTest, ANegativeLoadSelectsDecelerationInvertsTheRpmSliderAndPlaysThatRamp)
{
    pressToggle(panel->playToggle, true);
    ASSERT_TRUE(panel->engineVoice->isPlaying());
    EXPECT_EQ(panel->minText->GetValue(), "1000");
    EXPECT_EQ(panel->maxText->GetValue(), "2900");
    EXPECT_FALSE(panel->rpmSlider->HasFlag(wxSL_INVERSE));
    stepSeconds(0.3);
    EXPECT_GT(heardMean(), 0.1) << "the acceleration ramp";

    // The slider counts in hundredths, so -1 becomes a target load of -0.01. One step below zero
    // is enough to change the ramp.
    moveSlider(panel->loadFactorSlider, -1);
    EXPECT_TRUE(panel->decRadio->GetValue());
    EXPECT_EQ(panel->rampType, 1);
    EXPECT_EQ(panel->loadRampType, 1);
    EXPECT_TRUE(panel->rpmSlider->HasFlag(wxSL_INVERSE)) << "high RPM on the left";
    EXPECT_EQ(panel->rpmSlider->GetMin(), 1000);
    EXPECT_EQ(panel->rpmSlider->GetMax(), 2900);
    EXPECT_FLOAT_EQ(frame->getMixer()->getTargetLoad(), -0.01f);
    stepSeconds(0.3);
    EXPECT_LT(heardMean(), -0.03) << "the deceleration ramp";

    // If the inversion mirrored the value and not just the direction of the slider, 1500 would
    // read back as 1000 + 2900 - 1500 = 2400.
    moveSlider(panel->rpmSlider, 1500);
    EXPECT_EQ(panel->rpmSlider->GetValue(), 1500) << "the inverted slider reads its own value";
    EXPECT_EQ(frame->getMixer()->getTargetRpm(), 1500.0f);

    moveSlider(panel->loadFactorSlider, -100);
    EXPECT_FLOAT_EQ(frame->getMixer()->getTargetLoad(), -1.0f);
    moveSlider(panel->loadFactorSlider, 100);
    EXPECT_FLOAT_EQ(frame->getMixer()->getTargetLoad(), 1.0f);
    EXPECT_TRUE(panel->accRadio->GetValue());
    EXPECT_FALSE(panel->rpmSlider->HasFlag(wxSL_INVERSE));
}

TEST_F(PlayPanelGranularTest, MovesWithinOneSignNeitherRestartTheStartSoundNorResetTheTarget)
{
    setStartSound(constantSound(2000, kStartValue, 10));
    EngineSoundMixer* mixer = frame->getMixer();
    pressToggle(panel->playToggle, true);
    EXPECT_TRUE(mixer->isStartPhase());
    // The 0.2 s outlast the short start sound, so the start phase is over before the load moves.
    // Otherwise a restart could not be told from the first start.
    stepSeconds(0.2);
    ASSERT_FALSE(mixer->isStartPhase());

    // A change of sign switches the ramp, which starts it again; the load stays.
    moveSlider(panel->loadFactorSlider, -20);
    EXPECT_EQ(panel->rampType, 1);
    EXPECT_FLOAT_EQ(mixer->getTargetLoad(), -0.2f) << "the slider's load, not 0";
    stepSeconds(0.2);
    ASSERT_FALSE(mixer->isStartPhase());

    // The start sound has rightly been heard twice by now, at Play and at the ramp switch.
    // Dropping that output keeps it out of the count below.
    output->clearRendered();
    // All four loads are negative, so none of the moves crosses zero. The last one goes back up
    // from -100 to -55, which covers both directions within the sign.
    for (int value : {-40, -70, -100, -55})
    {
        moveSlider(panel->loadFactorSlider, value);
        EXPECT_FALSE(mixer->isStartPhase()) << "restarted at " << value;
        EXPECT_FLOAT_EQ(mixer->getTargetLoad(), value * 0.01f);
        step(2);
    }
    step(10);
    const float start = heardFromCentre(asFloat(kStartValue));
    const std::vector<float> heard = output->left();
    EXPECT_EQ(std::count_if(heard.begin(), heard.end(), [&](float v) { return std::fabs(v - start) < 1e-4f; }), 0)
        << "the start sound was heard again";
    // The checks in the loop read the target load; this one reads the load the mixer has really
    // reached after the ten further steps.
    EXPECT_FLOAT_EQ(mixer->getLoad(), -0.55f) << "the load followed the slider";
}

TEST_F(PlayPanelGranularTest, TheOggExhaustStaysAudibleAcrossARampSwitch)
{
    pressToggle(panel->playToggle, true);
    stepSeconds(0.3);
    // The engine ramps are constant: what moves is the exhaust.
    EXPECT_GT(rippleOf(output->lastLeft(0.1)), 0.05) << "before the switch";

    // Choosing the radio button switches the ramp without touching the load slider, so the exhaust
    // is the only thing expected to carry on unchanged.
    chooseRadio(panel->decRadio);
    EXPECT_EQ(panel->rampType, 1);
    output->clearRendered();
    stepSeconds(0.3);
    EXPECT_GT(rippleOf(output->lastLeft(0.1)), 0.05) << "after the switch";
    EXPECT_TRUE(panel->engineVoice->isPlaying()) << "the stream was not restarted";
}

// Acc or Dec clicked while playing restarts playback: the sound that plays fades out
// before the new start instead of stopping in one sample. Start and stop sounds are
// silent with a 50 ms fade, so the new start fades the engine in from silence.
TEST_F(PlayPanelGranularTest, ChoosingTheRampWhilePlayingNeverClicks)
{
    setStartSound(constantSound(0, 0, 50));
    setStopSound(constantSound(0, 0, 50));
    pressToggle(panel->playToggle, true);
    stepSeconds(0.3);
    // Acceleration is chosen twice in a row at the end, so choosing the ramp that already plays is
    // covered as well: it restarts playback too.
    for (wxRadioButton* radio : {panel->decRadio, panel->accRadio, panel->accRadio})
    {
        SCOPED_TRACE(radio->GetLabel().utf8_string());
        output->clearRendered();
        // These steps put playing sound in front of the choice, so that the detector sees the
        // samples on both sides of the restart. The size taken next is the sample index of the
        // choice, used in the failure text.
        step(4);
        const size_t before = output->left().size();
        chooseRadio(radio);
        EXPECT_TRUE(frame->getMixer()->isStartPhase()) << "the ramp's choice restarts playback";
        stepSeconds(0.3);
        const ClickReport report = detectClicks(output->left());
        EXPECT_LT(report.maxRatio, 6.0) << "a step of " << report.maxRatio << " x the local level at sample "
                                        << report.maxIndex << ", the choice at " << before;
        EXPECT_TRUE(panel->engineVoice->isPlaying());
        EXPECT_GT(peakOf(output->lastLeft(0.05)), 0.1) << "the new start is heard";
    }
}

TEST_F(PlayPanelGranularTest, ARestartOfTheDecelerationRampBeginsAtItsMaximum)
{
    // Nothing plays yet, so the choice only prepares the panel. Deceleration runs downwards, so it
    // starts at 2900, the upper end of its range, where a restarted acceleration ramp starts at
    // 1000.
    chooseRadio(panel->decRadio);
    EXPECT_EQ(panel->rampType, 1);
    EXPECT_EQ(panel->currentRpm, 2900.0f);
    EXPECT_EQ(panel->rpmSlider->GetValue(), 2900);
    EXPECT_TRUE(panel->rpmSlider->HasFlag(wxSL_INVERSE));
    EXPECT_TRUE(panel->engineStreamReady) << "made by the first initPlay";
}

TEST_F(PlayPanelGranularTest, NewGrainsPlayOnceThePanelHasStartedAgainOnThem)
{
    // What the grain extraction does around its work: stop and wait, new
    // grains, then initPlay with a restart.
    pressToggle(panel->playToggle, true);
    stepSeconds(0.2);
    EXPECT_GT(heardMean(), 0.1);
    // The ramp may be replaced only after this call has returned and the source has let go of it;
    // until then the output thread could read grains that are being overwritten.
    panel->stopAndWait();
    EXPECT_FALSE(panel->streamSource->isHeld()) << "nothing reads the ramp any more";
    ramp(0) = constantRamp(kStartValue, 0);
    panel->stop();
    // The last argument asks for the restart, which is why the current RPM is back at the ramp's
    // lower end of 1000 afterwards.
    ASSERT_TRUE(panel->initPlay(1, 0, ramp(0).rpmMin, ramp(0).rpmMax, true));
    EXPECT_EQ(panel->currentRpm, 1000.0f);

    pressToggle(panel->playToggle, true);
    stepSeconds(0.2);
    // The bar is higher than the 0.1 asked of the old grains, since the new ramp holds the
    // constant kStartValue.
    EXPECT_GT(heardMean(), 0.25) << "the new grains";
}

TEST_F(PlayPanelGranularTest, RpmMovesShowTheGrainPlayedForIt)
{
    pressToggle(panel->playToggle, true);
    moveSlider(panel->rpmSlider, 1500);
    // Grain g of the acceleration ramp was recorded at 1000 + 100 g RPM.
    EXPECT_EQ(panel->currentGrain, 5);
    EXPECT_EQ(frame->getCentralPanel()->m_spectrumView->m_currentGrain, 5);
    // At 1000 RPM the grain is (1000 - 1000) / 100 = 0. The panel takes it over and keeps 5 as the
    // previous grain, while the view stays at 5, so the two differ from here on.
    moveSlider(panel->rpmSlider, 1000);
    EXPECT_EQ(panel->currentGrain, 0);
    EXPECT_EQ(panel->previousGrain, 5);
    EXPECT_EQ(frame->getCentralPanel()->m_spectrumView->m_currentGrain, 5) << "grain 0 is not shown";
}

TEST_F(PlayPanelGranularTest, ARampWithoutValidGrainsDoesNotPlay)
{
    ramp(0).crossfade = 500;  // longer than any grain
    // Play is refused without a message: the toggle comes back up by itself and no stream is made.
    pressToggle(panel->playToggle, true);
    EXPECT_FALSE(panel->playToggle->GetValue());
    EXPECT_FALSE(panel->engineStreamReady);
}

TEST_F(PlayPanelGranularTest, PickingARampWhilePlayingStopsPlaybackFirstAndPreviewsTheNewRamp)
{
    const std::string path = folders->file("ramp.wav");
    writeRampWav(path, harmonicChirp(1.0, 100.0, 150.0));
    pressToggle(panel->playToggle, true);
    stepSeconds(0.2);
    ASSERT_TRUE(panel->streamSource->isHeld());

    pickFile(frame->getGranularPanel()->getRampPicker(0), path);
    EXPECT_FALSE(panel->streamSource->isHeld()) << "the generator no longer reads the ramp";
    EXPECT_FALSE(panel->playToggle->GetValue());
    EXPECT_EQ(frame->getAccSettings()->sourceFileName, path);
    // Output is rendered on after the pick, so the peak of exactly zero is measured on new samples
    // and not on those from before the stop.
    stepSeconds(0.1);
    EXPECT_EQ(peakOf(output->lastLeft(0.05)), 0.0) << "silent";

    // The ramp shown is the preview sound, at 0 dB.
    EXPECT_EQ(panel->previewSound->name, path);
    EXPECT_EQ(panel->previewSound->gain, 1.0f);
    EXPECT_TRUE(panel->staticVoiceReady);
}

TEST_F(PlayPanelGranularTest, ExtractionWhilePlayingStopsFirstAndTheNextPlayHearsTheNewGrains)
{
    // A 100 -> 150 Hz harmonic chirp as the acceleration ramp, its true base
    // frequency as the points; the deceleration ramp has no recording, so
    // its extraction fails with a box of its own.
    const std::string path = folders->file("ramp.wav");
    writeRampWav(path, harmonicChirp(2.0, 100.0, 150.0));
    pickFile(frame->getGranularPanel()->getRampPicker(0), path);
    FrequencyPanel* spectrum = frame->getCentralPanel()->m_spectrumView;
    GranularSynthesisSettings* acc = frame->getAccSettings();
    for (int i = 0; i < 5; ++i)
    {
        // Spreads five points from the first to the last sample of the two-second file: 0, 22049,
        // 44099, 66149 and 88199. The -1 keeps the last point inside the recording.
        const int sample = (2 * 44100 - 1) * i / 4;
        acc->baseFrequencyTags[sample] = static_cast<float>(chirpFrequencyAt(sample, 2.0, 100.0, 150.0));
    }
    // The points were written straight into the settings, so the view is told to load them before
    // the extraction command is sent.
    spectrum->loadBaseFrequencyPoints();
    // The answer has to be queued before the command, because the message box opens while the
    // command is still being handled.
    prompts.acknowledgeMessage();
    sendCommand(CommandId::ExtractAndRefineGrains);
    ASSERT_GT(acc->grains.size(), 100u);

    pressToggle(panel->playToggle, true);
    stepSeconds(0.3);
    ASSERT_TRUE(panel->streamSource->isHeld());
    EXPECT_GT(peakOf(output->lastLeft(0.1)), 0.05);

    // Again while it plays: nothing may render from the grain lists as they change.
    prompts.acknowledgeMessage();
    sendCommand(CommandId::ExtractAndRefineGrains);
    EXPECT_FALSE(panel->streamSource->isHeld());
    EXPECT_FALSE(panel->playToggle->GetValue());
    EXPECT_EQ(panel->currentRpm, acc->rpmMin) << "ready to start again at the ramp's bottom";
    stepSeconds(0.1);
    EXPECT_EQ(peakOf(output->lastLeft(0.05)), 0.0);

    // A plain press of Play is enough here: the extraction has left the panel ready, so the test
    // does not call initPlay itself.
    pressToggle(panel->playToggle, true);
    stepSeconds(0.3);
    EXPECT_GT(peakOf(output->lastLeft(0.1)), 0.05) << "the new grains play";
}
