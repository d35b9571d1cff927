// A ramp shown again after a load or a switch: what plays fades out when the
// granular page is filled on a mode switch, nothing of the last project shows
// or gets saved for a ramp whose recording is missing, and the grains disabled
// on the view keep their marks.

#include "CarRecordings.h"
#include "ControlEvents.h"
#include "SavedRampTags.h"
#include "tools/sonovar/panels/PlaybackRig.h"

#include "sonovar/frame/CommandIds.h"
#include "sonovar/panels/SettingsPanelGranular.h"
#include "sonovar/views/CentralPanel.h"
#include "sonovar/views/FrequencyPanel.h"
#include "sonovar/views/WavePanel.h"
#include "sonovar/views/logic/SpectrumPoints.h"
#include "support/ClickDetector.h"
#include "synthesis/GranularSynthesisSettings.h"

#include <wx/menu.h>
#include <wx/uiaction.h>

#include <set>
#include <string>

namespace
{
// Five tags on a chirp's base frequency, as "<tag .../>...".
std::string chirpTags(double seconds, double startHz, double endHz)
{
    const int last = static_cast<int>(seconds * 44100) - 1;
    std::string text;
    for (int i = 0; i < 5; ++i)
    {
        const int sample = last * i / 4;
        text += "<tag sample=\"" + std::to_string(sample) + "\" frequency=\"" +
                std::to_string(chirpFrequencyAt(sample, seconds, startHz, endHz)) + "\"/>";
    }
    return text;
}

// A project naming ramps acc and dec (tagged as given) and three engine loops.
std::string projectText(const std::string& acc, const std::string& accTags, const std::string& dec,
                        const std::string& decTags)
{
    return "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n<korvelSonovar><source>"
           "<accelerationRamp filename=\"" + acc + "\"><tags>" + accTags +
           "</tags></accelerationRamp><decelerationRamp filename=\"" + dec +
           "\"><tags>" + decTags + "</tags></decelerationRamp><loops>" +
           loopElement("e1000.wav", 800, 1600, 1000, "0") + loopElement("e2000.wav", 1500, 2600, 2000, "-1") +
           loopElement("e3000.wav", 2500, 3500, 3000, "-2") +
           "</loops><rpm fadeMaxTimeMs=\"100\"/></source></korvelSonovar>\n";
}

class RampShownAgainTest : public PlaybackTest
{
protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        if (HasFatalFailure())
            return;
        writeCarRecordings(folders->path());
        // Longer ramps than the car's own, so that their grains extract.
        writeRampWav(folders->file("acc.wav"), harmonicChirp(4.0, 60.0, 120.0));
        writeRampWav(folders->file("dec.wav"), harmonicChirp(3.0, 120.0, 60.0));
        accTags = chirpTags(4.0, 60.0, 120.0);
        decTags = chirpTags(3.0, 120.0, 60.0);
        project = folders->file("car.kvtp");
        writeFileBytes(project, projectText("acc.wav", accTags, "dec.wav", decTags));
    }

    void open(const std::string& path, bool withBox)
    {
        prompts.answerFiles({wxString::FromUTF8(path)});
        if (withBox)
            prompts.acknowledgeMessage();
        sendCommand(CommandId::Open);
        runUntilIdle();
        ASSERT_EQ(frame->getProjectPath(), path);
    }

    // The Mode menu's radio item as a click leaves it, then its command, and
    // the granular spectrum painted.
    void chooseMode(int id)
    {
        frame->GetMenuBar()->Check(id, true);
        sendCommand(id);
        runUntilIdle();
        FrequencyPanel* spectrum = frame->getCentralPanel()->m_spectrumView;
        if (id == CommandId::ModeGranular && frame->getCentralPanel()->m_spectrumComputed)
        {
            spectrum->Update();
            waitUntil([&] { return spectrum->m_drawState == FrequencyPanel::DRAW_LAYERS; });
        }
        runUntilIdle();
    }

    std::string savedTags(const std::string& path, const char* ramp)
    {
        return savedRampTags(readFileBytes(path), ramp);
    }

    FrequencyPanel* spectrum() const { return frame->getCentralPanel()->m_spectrumView; }

    // A left click on the spectrum view at column x, in the middle of its height.
    void clickSpectrum(int x, wxMouseButton button = wxMOUSE_BTN_LEFT)
    {
        wxUIActionSimulator input;
        input.MouseMove(spectrum()->ClientToScreen(wxPoint(x, spectrum()->GetClientSize().y / 2)));
        runUntilIdle();
        input.MouseClick(button);
        runUntilIdle();
    }

    std::string project;
    std::string accTags;
    std::string decTags;
};
}

// The loops play (Space) in a project opened in the steady-loop mode; the
// designer switches to the granular mode, whose page is filled on the switch.
// What plays must fade out over the mode switch's fade, as it does once the
// granular page was filled before.
TEST_F(RampShownAgainTest, SwitchingToAGranularPageFilledOnTheSwitchFadesOutWithoutAClick)
{
    openFrame();
    open(project, false);
    ASSERT_EQ(frame->getMode(), 2);
    for (bool filledBefore : {false, true})
    {
        SCOPED_TRACE(filledBefore ? "granular page filled before" : "granular page filled on the switch");
        sendCommand(CommandId::PlayStop);
        ASSERT_TRUE(panel->playToggle->GetValue()) << "Space played nothing";
        stepSeconds(0.3);
        output->clearRendered();
        step(4);
        ASSERT_GT(peakOf(output->left()), 0.05) << "the loops are heard before the switch";
        const size_t before = output->left().size();

        chooseMode(CommandId::ModeGranular);
        stepSeconds(0.2);
        const std::vector<float> heard = output->left();
        const ClickReport report = detectClicks(heard);
        EXPECT_LT(report.maxRatio, 6.0) << "a step of " << report.maxRatio << " x the local level at sample "
                                        << report.maxIndex << ", the switch at " << before;
        // The fade lasts 441 samples: the sound is still heard 3 ms after the switch.
        double peakAfter = 0.0;
        for (size_t k = before + 132; k < before + 300 && k < heard.size(); ++k)
            peakAfter = std::max(peakAfter, static_cast<double>(std::fabs(heard[k])));
        EXPECT_GT(peakAfter, 0.01) << "the sound ended within 3 ms of the switch";
        chooseMode(CommandId::ModeSteadyLoop);
    }
}

// Project A shown in the granular mode, then project B opened, whose
// acceleration recording is missing: in the steady-loop mode and switched back
// to the granular mode, or in the granular mode. The views must not show A's
// ramp, and a point put on the empty view must not replace B's acceleration
// tags (which the file keeps while the recording is missing).
TEST_F(RampShownAgainTest, AProjectWithoutItsAccelerationRecordingShowsNothingOfTheLastProject)
{
    const std::string other = folders->file("other.kvtp");
    const char* const otherAcc = "<tag sample=\"5000\" frequency=\"50\"/><tag sample=\"25000\" frequency=\"60\"/>";
    writeFileBytes(other, projectText("gone.wav", otherAcc, "dec.wav", decTags));
    for (bool throughSteadyLoop : {true, false})
    {
        SCOPED_TRACE(throughSteadyLoop ? "B opened in the steady-loop mode" : "B opened in the granular mode");
        writeFileBytes(other, projectText("gone.wav", otherAcc, "dec.wav", decTags));
        openFrame();
        chooseMode(CommandId::ModeGranular);
        open(project, false);
        ASSERT_FALSE(frame->getCentralPanel()->m_waveView->m_samples.empty()) << "A's ramp is shown";
        // A point of A's, added on its ramp.
        clickSpectrum(spectrum()->GetClientSize().x / 3, wxMOUSE_BTN_MIDDLE);

        if (throughSteadyLoop)
            chooseMode(CommandId::ModeSteadyLoop);
        open(other, true);
        if (throughSteadyLoop)
            chooseMode(CommandId::ModeGranular);
        WavePanel* wave = frame->getCentralPanel()->m_waveView;
        EXPECT_FALSE(wave->m_drawWave && !wave->m_samples.empty())
            << "the wave view shows " << wave->m_samples.size() << " points of the last project's ramp";
        EXPECT_FALSE(frame->getCentralPanel()->m_spectrumComputed) << "the last project's spectrum counts as computed";
        screenshot(frame, throughSteadyLoop ? "steady" : "granular");

        clickSpectrum(spectrum()->GetClientSize().x / 2, wxMOUSE_BTN_MIDDLE);
        const size_t points = spectrum()->m_points->points.size();
        sendCommand(CommandId::Save);
        runUntilIdle();
        EXPECT_EQ(savedTags(other, "accelerationRamp"), "5000:50 25000:60 ")
            << points << " point groups on the view";
        closeMainFrame();
    }
}

// Grains extracted, one disabled by a click and Delete on the spectrum view:
// its mark shows it. The designer looks at the other ramp and back (Edit Ramp
// Type), or at the other mode and back: the grain is still disabled, and saved
// so, so the view must still mark it, and the auto-filter's marks likewise.
TEST_F(RampShownAgainTest, AGrainDisabledOnTheViewKeepsItsMarkWhenTheRampIsShownAgain)
{
    const struct
    {
        const char* name;
        bool rampType;
    } cases[] = {{"mode round trip", false}, {"Edit Ramp Type round trip", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        openFrame();
        chooseMode(CommandId::ModeGranular);
        open(project, false);
        chooseMode(CommandId::ModeGranular);
        ASSERT_TRUE(frame->getCentralPanel()->m_spectrumComputed);
        sendCommand(CommandId::ExtractAndRefineGrains);
        runUntilIdle();
        GranularSynthesisSettings& acc = *frame->getAccSettings();
        ASSERT_GT(acc.grains.size(), 50u);
        const std::vector<int> autoMarks = spectrum()->m_autoFilteredGrains;

        clickSpectrum(spectrum()->GetClientSize().x / 2);
        const int grain = spectrum()->m_currentGrain;
        ASSERT_GE(grain, 0);
        const bool enabledBefore = acc.grains[static_cast<size_t>(grain)].enable;
        wxUIActionSimulator input;
        input.Char(WXK_DELETE);
        runUntilIdle();
        ASSERT_NE(acc.grains[static_cast<size_t>(grain)].enable, enabledBefore) << "Delete toggled nothing";
        const std::set<int> marks = spectrum()->m_filteredGrains;
        ASSERT_EQ(marks.count(grain), enabledBefore ? 1u : 0u);

        if (c.rampType)
        {
            chooseRadio(frame->getGranularPanel()->getRampRadio(1));
            runUntilIdle();
            chooseRadio(frame->getGranularPanel()->getRampRadio(0));
            runUntilIdle();
        }
        else
        {
            chooseMode(CommandId::ModeSteadyLoop);
            chooseMode(CommandId::ModeGranular);
        }
        EXPECT_EQ(acc.grains[static_cast<size_t>(grain)].enable, !enabledBefore);
        EXPECT_EQ(spectrum()->m_filteredGrains, marks) << "the view's marks of the grains disabled by hand";
        EXPECT_EQ(spectrum()->m_autoFilteredGrains, autoMarks)
            << "the view's marks of the auto-filtered grains, " << autoMarks.size() << " before";
        // Delete on the same grain again undoes the first.
        clickSpectrum(spectrum()->GetClientSize().x / 2);
        ASSERT_EQ(spectrum()->m_currentGrain, grain);
        input.Char(WXK_DELETE);
        runUntilIdle();
        EXPECT_EQ(acc.grains[static_cast<size_t>(grain)].enable, enabledBefore) << "the second Delete undid nothing";
        closeMainFrame();
    }
}
