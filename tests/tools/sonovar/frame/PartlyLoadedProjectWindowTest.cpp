/*
 * Drives the main window with menu commands and control events on a project some of whose parts
 * are deleted or damaged, then compares the controls, the message boxes and the file on disk.
 * SetUp writes the recordings and the project; a test breaks something, opens the window, opens
 * the project, edits and saves. The damage has to come before the project is opened, and answers
 * to dialogs and boxes are queued in prompts before the command that shows them. The project path
 * is shared: openProject opens it and the saved-file helpers read it, so reassigning it redirects
 * both.
 */
#include "CarRecordings.h"
#include "ControlEvents.h"
#include "GuiTest.h"

#include "base/xml/DomXMLFile.h"
#include "sonovar/frame/CommandIds.h"
#include "sonovar/frame/TessaroFrame.h"
#include "sonovar/panels/LoadSimulationPanel.h"
#include "sonovar/panels/PlayPanelLight.h"
#include "sonovar/panels/SettingsExhaustPanel.h"
#include "sonovar/panels/SettingsPanelGranular.h"
#include "sonovar/panels/SettingsPanelLoop.h"
#include "synthesis/ProjectData.h"
#include "synthesis/ProjectFile.h"

#include <wx/aui/auibook.h>
#include <wx/filepicker.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdio>
#include <filesystem>
#include <string>

// A project whose recordings are partly missing, in the window: every part of
// the file is shown, and the saves after ordinary edits write every part.

namespace
{
// The numbers that tests read back, such as -7, 2400, 0.75 and 4, stand once each in this section,
// so a value saved in the wrong place is noticed. The lfo element has no fadeStartRpm, which lets
// a test prove that an edit added it, and the second load point has no distortion bands.
const char* const kExhaustLoad =
    "<loadExhaust><lfo waveform=\"SINUS\"/><gain inputDb=\"-7\" outputDb=\"2\"/><equalizer>"
    "<band frequency=\"120\" qualityFactor=\"2\"/><band frequency=\"2400\" qualityFactor=\"3\"/></equalizer><bandDistortion><band type=\"HARDCLIP\" "
    "maxFrequency=\"300\"/><band maxFrequency=\"3000\"/><band/></bandDistortion><loadPoints>"
    "<loadPoint load=\"0\"><equalizer><band gainDb=\"-3\"/><band gainDb=\"1\"/></equalizer><bandDistortion>"
    "<band drive=\"0.25\"/><band drive=\"0.5\"/><band drive=\"0.75\"/></bandDistortion></loadPoint>"
    "<loadPoint load=\"1\"><equalizer><band gainDb=\"4\"/><band gainDb=\"-2\"/></equalizer></loadPoint>"
    "</loadPoints></loadExhaust>";

// The test framework makes a new object and runs SetUp for each test, so a recording deleted or a
// project rewritten by one test does not affect the next.
class PartlyLoadedProjectWindowTest : public GuiTest
{
protected:
    // car.kvtp: both ramps with tags (the deceleration ramp also with a filter
    // grain, a crossfade and a window size of its own), three engine loops,
    // three exhaust loops and an exhaust load simulation of its own.
    void SetUp() override
    {
        // The base class has to be set up first, because folders comes from it and is used by the
        // very next step.
        GuiTest::SetUp();
        writeCarRecordings(folders->path());
        // The numbers of a loop are its lowest, highest and recorded RPM, then its gain in dB as
        // text: x1500.wav covers 1400 to 2500, was recorded at 1500 and plays at -4 dB. The six
        // gains run from 0 to -5 without a repeat, so a loop that takes over its neighbour's gain
        // shows up in savedLoops.
        const std::string source =
            "<source><accelerationRamp filename=\"acc.wav\" windowSize=\"3\"><tags><tag sample=\"2000\" "
            "frequency=\"41\"/><tag sample=\"30000\" frequency=\"67\"/></tags></accelerationRamp>"
            "<decelerationRamp filename=\"dec.wav\" crossfadeTime=\"0.0113\" windowSize=\"4\"><tags><tag "
            "sample=\"2000\" frequency=\"79\"/><tag sample=\"20000\" frequency=\"62\"/><tag sample=\"40000\" "
            "frequency=\"43\"/></tags><filters><grain sample=\"20000\"/></filters></decelerationRamp><loops>" +
            loopElement("e1000.wav", 800, 1600, 1000, "0") + loopElement("e2000.wav", 1500, 2600, 2000, "-1") +
            loopElement("e3000.wav", 2500, 3500, 3000, "-2") + "</loops><loopsExhaust>" +
            loopElement("x1000.wav", 800, 1600, 1000, "-3") + loopElement("x1500.wav", 1400, 2500, 1500, "-4") +
            loopElement("x2500.wav", 2400, 3500, 2500, "-5") + "</loopsExhaust><rpm fadeMaxTimeMs=\"2500\"/></source>";
        project = folders->file("car.kvtp");
        // The three leading bytes are the UTF-8 byte order mark and have to stand before the XML
        // declaration. Some tests later cut or replace pieces of this text by searching for exact
        // tags and attributes, so the spelling and the attribute order matter to them.
        writeFileBytes(project, "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
                                "<korvelSonovar>" +
                                    source + kExhaustLoad + "</korvelSonovar>\n");
    }

    void sendCommand(int id)
    {
        // The handler runs inside ProcessWindowEvent, together with the prompts it shows, and the
        // idle run lets events that it posted finish before a test looks at the controls.
        wxCommandEvent command(wxEVT_MENU, id);
        frame->ProcessWindowEvent(command);
        runUntilIdle();
    }

    // Opens the project; the box that names what did not load is acknowledged.
    void openProject(bool withBox = true)
    {
        prompts.answerFiles({wxString::FromUTF8(project)});
        // With every recording in place no box appears, so such a test passes false and queues no
        // acknowledgement.
        if (withBox)
            prompts.acknowledgeMessage();
        sendCommand(CommandId::Open);
        // A failed assertion leaves this helper but not the test that called it; the test goes on
        // with the project unopened.
        ASSERT_EQ(frame->getProjectPath(), project);
    }

    // Export for Runtime to runtime, which the box then names.
    void exportsTo(const std::string& runtime)
    {
        // Two answers are queued in the order in which the prompts come: the file dialog, then the
        // box with the result.
        prompts.answerFiles({wxString::FromUTF8(runtime)});
        prompts.acknowledgeMessage();
        sendCommand(CommandId::ExportForRuntime);
        EXPECT_NE(lastPromptText().find("Export for runtime to: " + runtime), std::string::npos) << lastPromptText();
        EXPECT_TRUE(pathExists(runtime));
    }

    // Gives an empty text when no prompt was shown, so a comparison fails with a message instead
    // of reading the end of an empty list.
    std::string lastPromptText() const
    {
        return prompts.records().empty() ? std::string() : prompts.records().back().text.utf8_string();
    }

    // The saved file's document.
    DomXMLFile& saved()
    {
        // The file is read again at each call, so the answer reflects the latest save. The
        // document is reused: a reference from an earlier call shows the new content afterwards.
        const std::string bytes = readFileBytes(project);
        EXPECT_TRUE(m_saved.loadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), "KVTP data"));
        return m_saved;
    }

    std::string savedValue(const std::string& key)
    {
        // A missing attribute gives a null pointer, which becomes a visible marker and so differs
        // from an attribute that is present but empty. The text is copied into the returned string
        // before the document can be loaded again.
        const char* value = saved().get(key.c_str(), false);
        return value != nullptr ? value : "<absent>";
    }

    // The loop list's file names and gains as saved, "name gain; ...".
    std::string savedLoops(const char* list)
    {
        DomXMLFile& document = saved();
        std::string text;
        // Paths name an element by its index in brackets and an attribute after a hash, as in
        // korvelSonovar.source.loops.loop(1)#gainDb for the gain of the second engine loop. The
        // whole list in one string lets a test compare order, names and gains at once.
        const std::string key = std::string("korvelSonovar.source.") + list + ".loop";
        for (uint32_t i = 0; i < document.count(key.c_str()); ++i)
        {
            char name[128];
            std::snprintf(name, sizeof name, "%s(%u)#filename", key.c_str(), i);
            char gain[128];
            std::snprintf(gain, sizeof gain, "%s(%u)#gainDb", key.c_str(), i);
            text += std::string(document.get(name, false)) + " " + document.get(gain, false) + "; ";
        }
        return text;
    }

    // Null until a test opens the window, so sendCommand and openProject may be called only after
    // that.
    TessaroFrame* frame = nullptr;
    std::string project;

private:
    // A member rather than a local, because callers use the document after saved() has returned.
    DomXMLFile m_saved;
};
}

// Takes one missing exhaust loop through its life: shown in its row, kept by a plain focus change,
// kept by an edit next to it, refused by the export and finally loaded again.
TEST_F(PartlyLoadedProjectWindowTest, TheExhaustRowsShowAMissingLoopAndAnEditBesideItKeepsIt)
{
    std::filesystem::remove(folders->file("x1500.wav"));
    frame = openMainFrame();
    openProject();
    EXPECT_NE(lastPromptText().find("could not be loaded: exhaust loops."), std::string::npos) << lastPromptText();

    SettingsExhaustPanel* panel = frame->getExhaustPanel();
    wxAuiNotebook* notebook = frame->getSteadySettingsNotebook();
    // The exhaust page has to be the one in front, since the label's place on the screen is
    // compared below and a screenshot is taken.
    notebook->SetSelection(notebook->GetPageIndex(panel));
    runUntilIdle();
    // Every loop of the file has its row; the missing one says why.
    const char* names[] = {"x1000.wav", "x1500.wav", "x2500.wav"};
    for (int r = 0; r < 3; ++r)
    {
        SCOPED_TRACE(names[r]);
        EXPECT_EQ(panel->getRow(r).filePicker->GetPath().utf8_string(), folders->file(names[r]));
        EXPECT_EQ(panel->getMissingRecordingLabel(r)->IsShown(), r == 1);
    }
    // With the recording gone, these three values can come from the project file alone: recorded
    // at 1500, from 1400 RPM, at -4 dB.
    EXPECT_EQ(panel->getRow(1).rpmRootText->GetValue(), "1500");
    EXPECT_EQ(panel->getRow(1).rpmMinText->GetValue(), "1400");
    EXPECT_EQ(panel->getRow(1).volumeSlider->GetValue(), -4);
    EXPECT_EQ(panel->getMissingRecordingLabel(1)->GetLabel().utf8_string(),
              "Not loaded: " + folders->file("x1500.wav") + ": file not found");
    EXPECT_TRUE(panel->getMissingRecordingLabel(1)->GetScreenRect().Intersects(panel->GetScreenRect()));
    screenshot(frame, "missing-exhaust-loop");

    // Through row 1's RPM Root without a change, then saved.
    leave(panel->getRow(1).rpmRootText);
    sendCommand(CommandId::Save);
    EXPECT_EQ(savedLoops("loopsExhaust"), "x1000.wav -3; x1500.wav -4; x2500.wav -5; ");

    // A real edit of the row before it, and the auto-save.
    typeAndLeave(panel->getRow(0).rpmMaxText, "1700");
    // Calling Notify runs the auto-save at once, so the test does not wait for the interval.
    frame->getAutoSaveTimer()->Notify();
    EXPECT_EQ(savedLoops("loopsExhaust"), "x1000.wav -3; x1500.wav -4; x2500.wav -5; ");
    EXPECT_EQ(savedValue("korvelSonovar.source.loopsExhaust.loop(0)#rpmMax"), "1700");
    EXPECT_EQ(savedValue("korvelSonovar.source.loopsExhaust.loop(1)#rpmMin"), "1400");

    // Export names what is missing now.
    prompts.acknowledgeMessage();
    sendCommand(CommandId::ExportForRuntime);
    EXPECT_EQ(lastPromptText(), "\nThese parts of the project did not load:\nexhaust loops\n" +
                                    folders->file("x1500.wav") + ": file not found\nNo file exported.");

    // The recording back and chosen again in its row: whole, with the row's values.
    writeSineLoop(folders->file("x1500.wav"), 75.0, 0.25);
    pickFile(panel->getRow(1).filePicker, folders->file("x1500.wav"));
    ASSERT_EQ(frame->getExhaustLoops()->loops.size(), 3u);
    EXPECT_TRUE(frame->getExhaustLoops()->loops[1].hasSound());
    EXPECT_FALSE(panel->getMissingRecordingLabel(1)->IsShown());
    // The row's -4 dB become the factor 10^(-4/20), about 0.631, where a loop reset by the pick
    // would have another gain.
    EXPECT_NEAR(frame->getExhaustLoops()->loops[1].gain, std::pow(10.0f, -4.0f / 20.0f), 1e-5f);

    // Now the export goes through.
    exportsTo(folders->file("car.kvt"));
}

TEST_F(PartlyLoadedProjectWindowTest, TheExhaustLoadPageShowsTheFileAndAnEditThereKeepsTheRest)
{
    // An exhaust loop is missing, but the load section of the same file is readable. The test
    // checks that the two are treated apart.
    std::filesystem::remove(folders->file("x1500.wav"));
    frame = openMainFrame();
    openProject();
    LoadSimulationPanel* load = frame->getExhaustLoadPanel();
    EXPECT_EQ(load->getInputGainSlider()->GetValue(), -7) << "the page shows the file's input gain";

    // The file has no fade start, so the 500 found after the save comes from this edit. The checks
    // that follow pick values from different depths of the section, down to the third distortion
    // band of the first load point, to show that it is written back whole.
    typeAndLeave(load->getFadeText(LoadSimulationEditor::Fade::StartRpm), "500");
    sendCommand(CommandId::Save);
    EXPECT_EQ(savedValue("korvelSonovar.loadExhaust.lfo#fadeStartRpm"), "500");
    EXPECT_EQ(savedValue("korvelSonovar.loadExhaust.gain#inputDb"), "-7");
    EXPECT_EQ(saved().count("korvelSonovar.loadExhaust.equalizer.band"), 2u);
    EXPECT_EQ(savedValue("korvelSonovar.loadExhaust.equalizer.band(1)#frequency"), "2400");
    EXPECT_EQ(savedValue("korvelSonovar.loadExhaust.loadPoints.loadPoint(0).bandDistortion.band(2)#drive"), "0.75");
    EXPECT_EQ(savedValue("korvelSonovar.loadExhaust.loadPoints.loadPoint(1).equalizer.band(0)#gainDb"), "4");
    // The missing loop also stays in its list when the edit was made on another page.
    EXPECT_EQ(savedLoops("loopsExhaust"), "x1000.wav -3; x1500.wav -4; x2500.wav -5; ");
}

TEST_F(PartlyLoadedProjectWindowTest, ChoosingTheMissingRampsOwnRecordingRestoresItWhole)
{
    // The bytes are kept before the file is deleted, so that the very same recording can be put
    // back later.
    const std::string recording = readFileBytes(folders->file("dec.wav"));
    std::filesystem::remove(folders->file("dec.wav"));
    frame = openMainFrame();
    // Granular mode is chosen before opening, so the missing ramp belongs to the mode in use.
    // Index 1 stands for the deceleration ramp in the calls below.
    sendCommand(CommandId::ModeGranular);
    openProject();
    EXPECT_NE(lastPromptText().find("could not be loaded: deceleration ramp."), std::string::npos)
        << lastPromptText();

    SettingsPanelGranular* granular = frame->getGranularPanel();
    EXPECT_EQ(granular->getInfoText(1)->GetValue().utf8_string(),
              "Not loaded: " + folders->file("dec.wav") + ": file not found");
    EXPECT_EQ(granular->getWindowGrainsControl(1)->GetValue(), 4);
    // The file gives the crossfade as 0.0113 seconds; at 44100 samples a second that is 498.33
    // samples, shown as 498.
    EXPECT_EQ(granular->getFadeSamplesControl(1)->GetValue(), 498);

    // A granular runtime file holds both ramps.
    prompts.acknowledgeMessage();
    sendCommand(CommandId::ExportForRuntime);
    EXPECT_EQ(lastPromptText(), "\nThese parts of the project did not load:\ndeceleration ramp\n" +
                                    folders->file("dec.wav") + ": file not found\nNo file exported.");

    // Back in place and chosen again in its picker.
    writeFileBytes(folders->file("dec.wav"), recording);
    pickFile(granular->getRampPicker(1), folders->file("dec.wav"));
    runUntilIdle();
    // The picker supplies just a file name. Tags, filter grain and window size have to come from
    // the project's description of the ramp, so three tags and a window of 4 prove that the pick
    // did not start a fresh ramp.
    EXPECT_EQ(frame->getDecSettings()->sourceFileName, folders->file("dec.wav"));
    EXPECT_EQ(frame->getDecSettings()->baseFrequencyTags.size(), 3u);
    EXPECT_EQ(frame->getDecSettings()->filterGrains, std::vector<int>{20000});
    EXPECT_EQ(frame->getDecSettings()->windowSize, 4);
    EXPECT_EQ(granular->getInfoText(1)->GetValue().Find("Not loaded"), wxNOT_FOUND);
    screenshot(frame, "ramp-chosen-again");

    sendCommand(CommandId::Save);
    const std::string ramp = "korvelSonovar.source.decelerationRamp";
    EXPECT_EQ(savedValue(ramp + "#filename"), "dec.wav");
    // The crossfade must come back as the same text although the control works in whole samples.
    EXPECT_EQ(savedValue(ramp + "#crossfadeTime"), "0.0113");
    EXPECT_EQ(savedValue(ramp + "#windowSize"), "4");
    EXPECT_EQ(saved().count((ramp + ".tags.tag").c_str()), 3u);
    EXPECT_EQ(savedValue(ramp + ".tags.tag(1)#frequency"), "62");
    EXPECT_EQ(savedValue(ramp + ".filters.grain#sample"), "20000");
}

TEST_F(PartlyLoadedProjectWindowTest, AMissingEngineLoopShownInSteadyLoopModeSurvivesAnEditOfAnotherRow)
{
    std::filesystem::remove(folders->file("e2000.wav"));
    frame = openMainFrame();
    // Opened in granular mode, which can do without the engine loops, and then switched: the loop
    // page is filled from the model by the mode change and not by the opening itself.
    sendCommand(CommandId::ModeGranular);
    openProject();
    sendCommand(CommandId::ModeSteadyLoop);

    SettingsPanelLoop* panel = frame->getLoopPanel();
    EXPECT_EQ(panel->getRow(2).filePicker->GetPath().utf8_string(), folders->file("e3000.wav"));
    EXPECT_TRUE(panel->getMissingRecordingLabel(1)->IsShown());
    // The third row is in place and the second shows its label, so this edit of the first row
    // makes the page write a list with a gap in the middle.
    typeAndLeave(panel->getRow(0).rpmMaxText, "1650");
    sendCommand(CommandId::Save);
    EXPECT_EQ(savedLoops("loops"), "e1000.wav 0; e2000.wav -1; e3000.wav -2; ");
    EXPECT_EQ(savedValue("korvelSonovar.source.loops.loop(0)#rpmMax"), "1650");
    EXPECT_EQ(savedValue("korvelSonovar.source.loops.loop(1)#rpmRecorded"), "2000");

    // "Preset RPMs" keeps it too, with its preset range.
    pressButton(panel->getPresetButton());
    sendCommand(CommandId::Save);
    EXPECT_EQ(savedLoops("loops"), "e1000.wav 0; e2000.wav -1; e3000.wav -2; ");
    // The loop had 1500 to 2600 before. The preset puts it between its neighbours' recorded RPMs
    // of 1000 and 3000, ten RPM inside each: 1010 to 2990. So a loop without sound takes part in
    // the calculation.
    EXPECT_EQ(savedValue("korvelSonovar.source.loops.loop(1)#rpmMin"), "1010");
    EXPECT_EQ(savedValue("korvelSonovar.source.loops.loop(1)#rpmMax"), "2990");
    EXPECT_TRUE(panel->getMissingRecordingLabel(1)->IsShown());
    screenshot(frame, "missing-engine-loop");
}

TEST_F(PartlyLoadedProjectWindowTest, ASteadyLoopProjectWhoseRampIsMissingExports)
{
    std::filesystem::remove(folders->file("acc.wav"));
    frame = openMainFrame();
    openProject();
    // No granular mode is chosen here, and the missing ramp is not needed by the runtime file of a
    // loop project. The same kind of loss stops the export in granular mode.
    exportsTo(folders->file("car.kvt"));
    // The missing ramp stays in the project file.
    EXPECT_EQ(savedValue("korvelSonovar.source.accelerationRamp#filename"), "acc.wav");
    // Two tags means that the ramp's points were kept as well, not just its file name.
    EXPECT_EQ(saved().count("korvelSonovar.source.accelerationRamp.tags.tag"), 2u);
}

TEST_F(PartlyLoadedProjectWindowTest, AnOpenedRampKeepsItsFilterGrainsUntilGrainsAreExtracted)
{
    frame = openMainFrame();
    sendCommand(CommandId::ModeGranular);
    openProject(false);
    // Nothing is edited between opening and saving, so the filter grain at sample 20000 has to
    // come through loading and writing by itself.
    sendCommand(CommandId::Save);
    EXPECT_EQ(frame->getDecSettings()->filterGrains, std::vector<int>{20000});
    EXPECT_EQ(savedValue("korvelSonovar.source.decelerationRamp.filters.grain#sample"), "20000");
}

TEST_F(PartlyLoadedProjectWindowTest, NewStartsAtTheDefaultFadeTimeNotTheLastProjects)
{
    frame = openMainFrame();
    openProject(false);
    // The old project shows 2500, which differs from the default of 3000; otherwise a value left
    // over from it could not be told from a fresh one.
    ASSERT_EQ(frame->getPlayPanel()->fadeText->GetValue(), "2500");
    const std::string fresh = folders->file("fresh.kvtp");
    prompts.answerFiles({wxString::FromUTF8(fresh)});
    sendCommand(CommandId::New);
    ASSERT_EQ(frame->getProjectPath(), fresh);

    // The new project's first loop sets the RPM range, and with it the fade time shown.
    SettingsPanelLoop* panel = frame->getLoopPanel();
    const LoopRowWidgets& row = panel->getRow(0);
    // ChangeValue sends no event, so the page reads the three texts when the file is picked, and
    // the loop is added with its range in one step.
    row.rpmMinText->ChangeValue("800");
    row.rpmMaxText->ChangeValue("1600");
    row.rpmRootText->ChangeValue("1000");
    pickFile(row.filePicker, folders->file("e1000.wav"));
    ASSERT_EQ(frame->getEngineLoops()->loops.size(), 1u);
    EXPECT_EQ(frame->getPlayPanel()->fadeText->GetValue(), "3000");
    sendCommand(CommandId::Save);
    // The readers of the saved file follow this path, so it has to name the new project before the
    // value is read.
    project = fresh;
    EXPECT_EQ(savedValue("korvelSonovar.source.rpm#fadeMaxTimeMs"), "3000");
}

// A loop list that its own checks cut short (a loop whose RPM Max is beyond
// the limit): the runtime file would lack the loops that did not load.
TEST_F(PartlyLoadedProjectWindowTest, ExportRefusesALoopListCutShortByItsRpms)
{
    const struct
    {
        // The range text has to occur in one loop only: 2400 to 3500 belongs to x2500.wav, and a
        // maximum of 3500 next to a recorded 3000 belongs to e3000.wav. Both are the last of their
        // list, so two loops come before the refused one.
        const char* part;
        const char* loopRange;
        bool openGranular;
    } cases[] = {
        {"exhaust loops", "rpmMin=\"2400\" rpmMax=\"3500\"", false},
        {"engine loops", "rpmMax=\"3500\" rpmRecorded=\"3000\"", true},
    };
    // Both cases start from this undamaged text, so the second does not carry the damage of the
    // first.
    const std::string file = readFileBytes(project);
    frame = openMainFrame();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.part);
        const std::string range = c.loopRange;
        std::string cutShort = file;
        const size_t at = cutShort.find(range);
        ASSERT_NE(at, std::string::npos);
        // Within the matched text 3500 becomes 200000, a value beyond the limit, and the rest of
        // the loop stays as it was.
        cutShort.replace(at, range.size(), std::string(range).replace(range.find("3500"), 4, "200000"));
        project = folders->file(std::string(c.openGranular ? "engine" : "exhaust") + ".kvtp");
        writeFileBytes(project, cutShort);
        sendCommand(c.openGranular ? CommandId::ModeGranular : CommandId::ModeSteadyLoop);
        openProject();
        EXPECT_NE(lastPromptText().find(std::string("could not be loaded: ") + c.part), std::string::npos)
            << lastPromptText();
        // The box says which edit replaces what the page cannot show.
        EXPECT_NE(lastPromptText().find(std::string("page shows only the loops before the one refused: an edit "
                                                    "there replaces the file's ") +
                                        c.part + ". "),
                  std::string::npos)
            << lastPromptText();
        // The engine case was opened in granular mode; the export has to be tried in steady-loop
        // mode, where the runtime file holds the loops.
        sendCommand(CommandId::ModeSteadyLoop);

        prompts.acknowledgeMessage();
        sendCommand(CommandId::ExportForRuntime);
        // No recording is missing here, so the text names the part without a line about a file.
        EXPECT_EQ(lastPromptText(),
                  std::string("\nThese parts of the project did not load:\n") + c.part + "\nNo file exported.");
        // No runtime file under any name.
        for (const auto& entry : std::filesystem::directory_iterator(folders->path()))
            EXPECT_NE(entry.path().extension(), ".kvt") << entry.path();
    }
}

// Eight engine loops, the seventh without its recording: the page has six rows,
// and the box says that an edit there keeps only those.
TEST_F(PartlyLoadedProjectWindowTest, TheBoxSaysWhenAMissingLoopLiesBeyondTheSixRows)
{
    std::string loops = "<loops>";
    // Loop i is recorded at i times 1000 RPM and reaches 600 to either side: the first covers 400
    // to 1600, the second 1400 to 2600. The seventh falls outside the six rows.
    for (int i = 1; i <= 8; ++i)
        loops += loopElement(i == 7 ? "e7000.wav" : "e1000.wav", i * 1000 - 600, i * 1000 + 600, i * 1000, "0");
    loops += "</loops>";
    std::string file = readFileBytes(project);
    // The closing bracket in the search text keeps it from matching the loopsExhaust element.
    const size_t from = file.find("<loops>");
    const size_t to = file.find("</loops>") + std::string("</loops>").size();
    file.replace(from, to - from, loops);
    writeFileBytes(project, file);
    frame = openMainFrame();
    sendCommand(CommandId::ModeGranular);
    openProject();
    EXPECT_NE(lastPromptText().find("could not be loaded: engine loops. "), std::string::npos) << lastPromptText();
    EXPECT_NE(lastPromptText().find("\nThe Sources Engine page shows the first 6 loops: an edit there keeps only "
                                    "those. "),
              std::string::npos)
        << lastPromptText();
    // The model holds eight loops although the page has six rows, so an unedited project loses
    // nothing.
    EXPECT_EQ(frame->getEngineLoops()->loops.size(), 8u);
}

// An exhaust load section without load points cannot be read: its page shows
// reset values, and the box says that an edit there replaces the file's.
TEST_F(PartlyLoadedProjectWindowTest, TheBoxSaysWhenTheLoadExhaustPageCannotShowTheFile)
{
    std::string file = readFileBytes(project);
    // The search for the load points starts at the exhaust section, and the erased piece runs to
    // the end of the closing tag, so the XML stays well formed while the section becomes
    // unreadable.
    const size_t from = file.find("<loadPoints>", file.find("<loadExhaust>"));
    const size_t to = file.find("</loadPoints>", from) + std::string("</loadPoints>").size();
    file.erase(from, to - from);
    writeFileBytes(project, file);
    frame = openMainFrame();
    openProject();
    EXPECT_NE(lastPromptText().find("could not be loaded: exhaust load simulation. "), std::string::npos)
        << lastPromptText();
    EXPECT_NE(lastPromptText().find("\nThe Load Exhaust page shows reset values: an edit there replaces the file's "
                                    "exhaust load simulation. "),
              std::string::npos)
        << lastPromptText();
}
