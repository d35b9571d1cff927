#include "CarRecordings.h"
#include "ControlEvents.h"
#include "GuiTest.h"
#include "SavedRampTags.h"
#include "SyntheticInput.h"

#include "base/xml/DomXMLFile.h"
#include "sonovar/frame/CommandIds.h"
#include "sonovar/frame/TessaroFrame.h"
#include "sonovar/panels/LoadSimulationPanel.h"
#include "sonovar/panels/LoopRowWidgets.h"
#include "sonovar/panels/PlayPanelLight.h"
#include "sonovar/panels/SettingsExhaustPanel.h"
#include "sonovar/panels/SettingsPanelGranular.h"
#include "sonovar/panels/SettingsPanelLoop.h"
#include "sonovar/panels/StartStopPanel.h"
#include "synthesis/GranularSynthesisSettings.h"
#include "synthesis/ProjectData.h"
#include "synthesis/ProjectFile.h"
#include "synthesis/SteadyLoopSettings.h"

#include <wx/aui/auibook.h>
#include <wx/filepicker.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

// Designer sequences around partly loaded projects, the ramp shown at a load,
// numbers still in their fields at a save, and mode switches: what a save
// writes is what the window showed.

namespace
{
// A project with both ramps tagged (tags given as "<tag .../>..."), three
// engine loops and three exhaust loops.
std::string projectText(const std::string& acc, const std::string& accTags, const std::string& dec,
                        const std::string& decTags)
{
    const std::string source =
        "<source><accelerationRamp filename=\"" + acc + "\" windowSize=\"3\"><tags>" + accTags +
        "</tags></accelerationRamp><decelerationRamp filename=\"" + dec +
        "\" crossfadeTime=\"0.0113\" windowSize=\"4\"><tags>" + decTags +
        "</tags></decelerationRamp><loops>" + loopElement("e1000.wav", 800, 1600, 1000, "0") +
        loopElement("e2000.wav", 1500, 2600, 2000, "-1") + loopElement("e3000.wav", 2500, 3500, 3000, "-2") +
        "</loops><loopsExhaust>" + loopElement("x1000.wav", 800, 1600, 1000, "-3") +
        loopElement("x1500.wav", 1400, 2500, 1500, "-4") + loopElement("x2500.wav", 2400, 3500, 2500, "-5") +
        "</loopsExhaust><rpm fadeMaxTimeMs=\"2500\"/></source>";
    return "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n<korvelSonovar>" + source +
           "</korvelSonovar>\n";
}

const char* const kCarAccTags = "<tag sample=\"2000\" frequency=\"41\"/><tag sample=\"30000\" frequency=\"67\"/>";
const char* const kCarDecTags = "<tag sample=\"2000\" frequency=\"79\"/><tag sample=\"20000\" frequency=\"62\"/>"
                                "<tag sample=\"40000\" frequency=\"43\"/>";

class DesignerSessionTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        writeCarRecordings(folders->path());
        project = folders->file("car.kvtp");
        writeFileBytes(project, projectText("acc.wav", kCarAccTags, "dec.wav", kCarDecTags));
    }

    void sendCommand(int id)
    {
        wxCommandEvent command(wxEVT_MENU, id);
        frame->ProcessWindowEvent(command);
        runUntilIdle();
    }

    void open(const std::string& path, bool withBox)
    {
        prompts.answerFiles({wxString::FromUTF8(path)});
        if (withBox)
            prompts.acknowledgeMessage();
        sendCommand(CommandId::Open);
        ASSERT_EQ(frame->getProjectPath(), path);
    }

    std::string lastPromptText() const
    {
        return prompts.records().empty() ? std::string() : prompts.records().back().text.utf8_string();
    }

    DomXMLFile& saved(const std::string& path)
    {
        const std::string bytes = readFileBytes(path);
        EXPECT_TRUE(m_saved.loadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), "KVTP data"));
        return m_saved;
    }

    std::string savedValue(const std::string& path, const std::string& key)
    {
        const char* value = saved(path).get(key.c_str(), false);
        return value != nullptr ? value : "<absent>";
    }

    std::string savedTags(const std::string& path, const char* ramp)
    {
        return savedRampTags(readFileBytes(path), ramp);
    }

    // The loop list's file names, RPM ranges and gains as saved.
    std::string savedLoops(const std::string& path, const char* list)
    {
        DomXMLFile& document = saved(path);
        std::string text;
        const std::string key = std::string("korvelSonovar.source.") + list + ".loop";
        for (uint32_t i = 0; i < document.count(key.c_str()); ++i)
        {
            for (const char* attribute : {"filename", "rpmMin", "rpmMax", "gainDb"})
            {
                char name[160];
                std::snprintf(name, sizeof name, "%s(%u)#%s", key.c_str(), i, attribute);
                const char* value = document.get(name, false);
                text += std::string(value != nullptr ? value : "?") + " ";
            }
            text += "; ";
        }
        return text;
    }

    // True when the frame went; a close that is to be refused waits no longer than the events it sends.
    bool closeAsTheUserDoes(bool expectClosed = true)
    {
        wxWeakRef<TessaroFrame> weak = frame;
        frame->Close(false);
        runUntilIdle();
        if (expectClosed)
            waitUntil([&] { return !weak; });
        return !weak;
    }

    size_t saveChangesQuestions() const
    {
        size_t count = 0;
        for (const auto& record : prompts.records())
            count += record.kind == PromptKind::SaveChanges ? 1 : 0;
        return count;
    }

    // The pointer over the control (the keyboard follows it without a window
    // manager) and the keyboard on it, its text selected.
    void focusField(wxWindow* control)
    {
        ASSERT_TRUE(control->IsShownOnScreen());
        wxUIActionSimulator input;
        input.MouseMove(control->GetScreenRect().GetPosition() + wxPoint(4, control->GetSize().y / 2));
        runUntilIdle();
        control->SetFocus();
        ASSERT_TRUE(waitUntil([&] { return wxWindow::FindFocus() == control; }))
            << "the control took no keyboard, it is on "
            << (wxWindow::FindFocus() != nullptr ? wxWindow::FindFocus()->GetClassInfo()->GetClassName() : L"none");
        if (auto* text = dynamic_cast<wxTextCtrl*>(control))
            text->SelectAll();
        if (auto* spin = dynamic_cast<wxSpinCtrl*>(control))
            spin->SetSelection(-1, -1);
    }

    std::string promptTexts() const
    {
        std::string text;
        for (const auto& record : prompts.records())
            text += "[" + record.caption.utf8_string() + "] " + record.text.utf8_string() + "\n";
        return text;
    }

    TessaroFrame* frame = nullptr;
    std::string project;

private:
    DomXMLFile m_saved;
};
}

// The designer looked at the deceleration ramp in the granular mode, went to
// the steady-loop mode and opened another project there. The spectrum view's
// points are the first project's: the save must not give them to the second
// project's acceleration ramp.
TEST_F(DesignerSessionTest, OpeningInSteadyLoopModeAfterViewingARampKeepsTheNewProjectsTags)
{
    const std::string other = folders->file("other.kvtp");
    const char* const otherAcc = "<tag sample=\"5000\" frequency=\"50\"/><tag sample=\"25000\" frequency=\"60\"/>";
    const char* const otherDec = "<tag sample=\"5000\" frequency=\"70\"/><tag sample=\"35000\" frequency=\"55\"/>";
    writeFileBytes(other, projectText("acc.wav", otherAcc, "dec.wav", otherDec));
    frame = openMainFrame();
    sendCommand(CommandId::ModeGranular);
    open(project, false);
    SettingsPanelGranular* granular = frame->getGranularPanel();
    chooseRadio(granular->getRampRadio(1));
    runUntilIdle();
    ASSERT_EQ(frame->getRampType(), 1);

    sendCommand(CommandId::ModeSteadyLoop);
    open(other, false);
    EXPECT_EQ(frame->getRampType(), 0);
    sendCommand(CommandId::Save);
    EXPECT_EQ(savedTags(other, "accelerationRamp"), "5000:50 25000:60 ");
    EXPECT_EQ(savedTags(other, "decelerationRamp"), "5000:70 35000:55 ");

    // And back in the granular mode, the page shows the second project's ramp.
    sendCommand(CommandId::ModeGranular);
    sendCommand(CommandId::Save);
    EXPECT_EQ(savedTags(other, "accelerationRamp"), "5000:50 25000:60 ");
    EXPECT_EQ(savedTags(other, "decelerationRamp"), "5000:70 35000:55 ");
}

// The same without the deceleration ramp: the acceleration ramp shown in the
// granular mode, then another project opened in the steady-loop mode.
TEST_F(DesignerSessionTest, OpeningInSteadyLoopModeDoesNotTakeTheLastProjectsPoints)
{
    const std::string other = folders->file("other.kvtp");
    const char* const otherAcc = "<tag sample=\"5000\" frequency=\"50\"/><tag sample=\"25000\" frequency=\"60\"/>";
    writeFileBytes(other, projectText("acc.wav", otherAcc, "dec.wav", kCarDecTags));
    frame = openMainFrame();
    sendCommand(CommandId::ModeGranular);
    open(project, false);
    sendCommand(CommandId::ModeSteadyLoop);
    open(other, false);
    sendCommand(CommandId::Save);
    EXPECT_EQ(savedTags(other, "accelerationRamp"), "5000:50 25000:60 ");
}

// A partly loaded project (an exhaust loop and the deceleration ramp missing)
// saved into another folder, a row edited there, saved, reopened: the file
// keeps naming the recordings where they are, and the missing ones come back
// whole when chosen again.
TEST_F(DesignerSessionTest, APartlyLoadedProjectSavedIntoAnotherFolderKeepsItsRecordings)
{
    const std::string decBytes = readFileBytes(folders->file("dec.wav"));
    std::filesystem::remove(folders->file("x1500.wav"));
    std::filesystem::remove(folders->file("dec.wav"));
    frame = openMainFrame();
    open(project, true);

    std::filesystem::create_directories(folders->file("elsewhere"));
    const std::string moved = folders->file("elsewhere/car.kvtp");
    prompts.answerFiles({wxString::FromUTF8(moved)});
    sendCommand(CommandId::SaveAs);
    ASSERT_EQ(frame->getProjectPath(), moved);
    EXPECT_EQ(savedLoops(moved, "loopsExhaust"),
              "../x1000.wav 800 1600 -3 ; ../x1500.wav 1400 2500 -4 ; ../x2500.wav 2400 3500 -5 ; ");
    EXPECT_EQ(savedValue(moved, "korvelSonovar.source.decelerationRamp#filename"), "../dec.wav");
    EXPECT_EQ(savedTags(moved, "decelerationRamp"), "2000:79 20000:62 40000:43 ");

    // A row beside the missing one edited there, saved.
    SettingsExhaustPanel* exhaust = frame->getExhaustPanel();
    typeAndLeave(exhaust->getRow(0).rpmMaxText, "1700");
    sendCommand(CommandId::Save);
    EXPECT_EQ(savedLoops(moved, "loopsExhaust"),
              "../x1000.wav 800 1700 -3 ; ../x1500.wav 1400 2500 -4 ; ../x2500.wav 2400 3500 -5 ; ");
    EXPECT_EQ(savedValue(moved, "korvelSonovar.source.decelerationRamp#filename"), "../dec.wav");
    // The original stays as it was.
    EXPECT_EQ(savedLoops(project, "loopsExhaust"),
              "x1000.wav 800 1600 -3 ; x1500.wav 1400 2500 -4 ; x2500.wav 2400 3500 -5 ; ");

    // Reopened from the new folder: the same missing recordings, named where they are.
    open(moved, true);
    EXPECT_TRUE(exhaust->getMissingRecordingLabel(1)->IsShown());
    EXPECT_EQ(exhaust->getMissingRecordingLabel(1)->GetLabel().utf8_string(),
              "Not loaded: " + folders->file("x1500.wav") + ": file not found");
    EXPECT_EQ(exhaust->getRow(0).rpmMaxText->GetValue(), "1700");

    // Both recordings back and chosen again: whole.
    writeSineLoop(folders->file("x1500.wav"), 75.0, 0.25);
    pickFile(exhaust->getRow(1).filePicker, folders->file("x1500.wav"));
    EXPECT_TRUE(frame->getExhaustLoops()->loops.size() == 3u && frame->getExhaustLoops()->loops[1].hasSound());
    sendCommand(CommandId::ModeGranular);
    writeFileBytes(folders->file("dec.wav"), decBytes);
    pickFile(frame->getGranularPanel()->getRampPicker(1), folders->file("dec.wav"));
    runUntilIdle();
    EXPECT_EQ(frame->getDecSettings()->baseFrequencyTags.size(), 3u);
    sendCommand(CommandId::Save);
    EXPECT_EQ(savedTags(moved, "decelerationRamp"), "2000:79 20000:62 40000:43 ");
    EXPECT_EQ(savedTags(moved, "accelerationRamp"), "2000:41 30000:67 ");
    EXPECT_EQ(savedLoops(moved, "loopsExhaust"),
              "../x1000.wav 800 1700 -3 ; ../x1500.wav 1400 2500 -4 ; ../x2500.wav 2400 3500 -5 ; ");
}

// A missing acceleration ramp in the granular mode: looking at the
// deceleration ramp and back moves no point between the ramps.
TEST_F(DesignerSessionTest, LookingAtTheOtherRampAndBackKeepsAMissingRampsTags)
{
    std::filesystem::remove(folders->file("acc.wav"));
    frame = openMainFrame();
    sendCommand(CommandId::ModeGranular);
    open(project, true);
    SettingsPanelGranular* granular = frame->getGranularPanel();
    chooseRadio(granular->getRampRadio(1));
    runUntilIdle();
    chooseRadio(granular->getRampRadio(0));
    runUntilIdle();
    chooseRadio(granular->getRampRadio(1));
    runUntilIdle();
    sendCommand(CommandId::Save);
    EXPECT_EQ(savedTags(project, "accelerationRamp"), "2000:41 30000:67 ");
    EXPECT_EQ(savedTags(project, "decelerationRamp"), "2000:79 20000:62 40000:43 ");
    EXPECT_EQ(savedValue(project, "korvelSonovar.source.accelerationRamp#filename"), "acc.wav");

    // New over the partly loaded project, and Open of it again.
    const std::string fresh = folders->file("fresh.kvtp");
    prompts.answerFiles({wxString::FromUTF8(fresh)});
    sendCommand(CommandId::New);
    EXPECT_TRUE(prompts.records().size() >= 1u);
    open(project, true);
    sendCommand(CommandId::Save);
    EXPECT_EQ(savedTags(project, "accelerationRamp"), "2000:41 30000:67 ");
    EXPECT_EQ(savedTags(project, "decelerationRamp"), "2000:79 20000:62 40000:43 ");
}

// A number typed into a field of each page, then Ctrl+S from the keyboard:
// the file holds the number the field shows.
TEST_F(DesignerSessionTest, ANumberStillInAGranularSpinControlIsSavedByCtrlS)
{
    ASSERT_EQ(syntheticInputProblem(), "");
    frame = openMainFrame();
    sendCommand(CommandId::ModeGranular);
    open(project, false);
    SettingsPanelGranular* granular = frame->getGranularPanel();
    const struct
    {
        const char* name;
        wxSpinCtrl* control;
        const char* typed;
        std::function<int(const ProjectData&)> savedNumber;
        // The file holds the fade as seconds with four decimals.
        int tolerance;
    } cases[] = {
        {"acceleration window grains", granular->getWindowGrainsControl(0), "1",
         [](const ProjectData& p) { return p.acceleration.windowSize; }, 0},
        {"deceleration fade samples", granular->getFadeSamplesControl(1), "250",
         [](const ProjectData& p) { return p.deceleration.crossfade; }, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        wxSpinCtrl* spin = c.control;
        wxUIActionSimulator input;
        focusField(spin);
        typeText(c.typed);
        runUntilIdle();
        ASSERT_EQ(spin->GetTextValue(), c.typed);
        std::filesystem::remove(project);
        input.Char('s', wxMOD_CONTROL);
        ASSERT_TRUE(waitUntil([&] { return pathExists(project); })) << "Ctrl+S saved nothing";
        std::unique_ptr<ProjectData> reread(new ProjectData());
        ASSERT_TRUE(loadKVTP(project, 1, false, *reread));
        EXPECT_NEAR(c.savedNumber(*reread), std::stoi(c.typed), c.tolerance)
            << "the field shows " << spin->GetTextValue();
    }
}

// Numbers typed into the text fields of the other pages, then Ctrl+S.
TEST_F(DesignerSessionTest, ANumberStillInATextFieldOfEachPageIsSavedByCtrlS)
{
    ASSERT_EQ(syntheticInputProblem(), "");
    std::filesystem::remove(folders->file("x1500.wav"));
    frame = openMainFrame();
    open(project, true);
    const auto show = [&](wxWindow* page) {
        wxAuiNotebook* books[] = {frame->getSteadySettingsNotebook(), frame->getSteadyRightNotebook()};
        for (wxAuiNotebook* book : books)
        {
            const int index = book->GetPageIndex(page);
            if (index != wxNOT_FOUND)
                book->SetSelection(static_cast<size_t>(index));
        }
        runUntilIdle();
    };
    const struct
    {
        const char* name;
        wxWindow* page;
        wxTextCtrl* text;
        const char* typed;
        const char* key;
    } cases[] = {
        // First: a close with the keyboard still in the fade field writes into the freed model.
        {"play fade time", nullptr, frame->getPlayPanel()->fadeText, "1800", "korvelSonovar.source.rpm#fadeMaxTimeMs"},
        {"exhaust row beside the missing loop", frame->getExhaustPanel(), frame->getExhaustPanel()->getRow(2).rpmMaxText,
         "3600", "korvelSonovar.source.loopsExhaust.loop(2)#rpmMax"},
        {"engine RPM Min", frame->getLoopPanel(), frame->getLoopPanel()->getRow(1).rpmMinText, "1450",
         "korvelSonovar.source.loops.loop(1)#rpmMin"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.page != nullptr)
            show(c.page);
        focusField(c.text);
        typeText(c.typed);
        ASSERT_EQ(c.text->GetValue(), c.typed);
        std::filesystem::remove(project);
        wxUIActionSimulator input;
        input.Char('s', wxMOD_CONTROL);
        ASSERT_TRUE(waitUntil([&] { return pathExists(project); })) << "Ctrl+S saved nothing";
        EXPECT_EQ(savedValue(project, c.key), c.typed);
        EXPECT_NE(savedLoops(project, "loopsExhaust").find("x1500.wav 1400 2500 -4"), std::string::npos)
            << savedLoops(project, "loopsExhaust");
    }
}

// Auto-save off. A number typed into a field, then the window's close: the
// question comes, Cancel keeps the window and the number, a save writes it;
// typed again and closed with Don't Save, the file keeps the saved one.
TEST_F(DesignerSessionTest, CloseWithANumberStillTypedAsksAndCancelOrDontSaveKeepTheFileRight)
{
    ASSERT_EQ(syntheticInputProblem(), "");
    MainFrameOptions options;
    options.autoSaveEnabled = false;
    frame = openMainFrame(options);
    open(project, false);
    sendCommand(CommandId::Save);
    LoadSimulationPanel* load = frame->getExhaustLoadPanel();
    wxWindow* page = load->GetParent();
    wxAuiNotebook* book = frame->getSteadyRightNotebook();
    ASSERT_NE(book->GetPageIndex(page), wxNOT_FOUND);
    book->SetSelection(static_cast<size_t>(book->GetPageIndex(page)));
    runUntilIdle();
    wxTextCtrl* field = load->getFadeText(LoadSimulationEditor::Fade::StartRpm);
    const auto typeInto = [&](const char* value) {
        focusField(field);
        typeText(value);
        ASSERT_EQ(field->GetValue(), value);
    };
    const std::string key = "korvelSonovar.loadExhaust.lfo#fadeStartRpm";

    typeInto("500");
    prompts.answerSaveChanges(wxID_CANCEL);
    EXPECT_FALSE(closeAsTheUserDoes(false));
    ASSERT_EQ(saveChangesQuestions(), 1u) << "the typed number is a change to ask about\n" << promptTexts();
    EXPECT_EQ(field->GetValue(), "500");
    sendCommand(CommandId::Save);
    EXPECT_EQ(savedValue(project, key), "500");

    typeInto("600");
    const std::string before = readFileBytes(project);
    prompts.answerSaveChanges(wxID_NO);
    ASSERT_TRUE(closeAsTheUserDoes());
    EXPECT_EQ(readFileBytes(project), before);
}

// The same with a number still typed into a granular spin control.
TEST_F(DesignerSessionTest, CloseWithANumberStillInASpinControlAsksFirst)
{
    ASSERT_EQ(syntheticInputProblem(), "");
    MainFrameOptions options;
    options.autoSaveEnabled = false;
    frame = openMainFrame(options);
    sendCommand(CommandId::ModeGranular);
    open(project, false);
    sendCommand(CommandId::Save);
    wxSpinCtrl* spin = frame->getGranularPanel()->getWindowGrainsControl(1);
    focusField(spin);
    typeText("2");
    runUntilIdle();
    ASSERT_EQ(spin->GetTextValue(), "2");
    prompts.answerSaveChanges(wxID_YES);
    ASSERT_TRUE(closeAsTheUserDoes());
    EXPECT_EQ(saveChangesQuestions(), 1u) << "closed without asking about the typed window size\n" << promptTexts();
    std::unique_ptr<ProjectData> reread(new ProjectData());
    ASSERT_TRUE(loadKVTP(project, 1, false, *reread));
    EXPECT_EQ(reread->deceleration.windowSize, 2);
}

// A number typed into a field and the window closed (auto-save on, so nothing
// is asked): as the toolkit takes the window down the field loses the keyboard,
// and its handler writes into the model the frame's destructor has freed. Shown
// by the sanitizer build (heap-use-after-free); a plain build corrupts its heap
// and crashes later, here when the next window is made.
TEST_F(DesignerSessionTest, ClosingWithANumberStillTypedWritesNothingIntoTheFreedModel)
{
    ASSERT_EQ(syntheticInputProblem(), "");
    const struct
    {
        const char* name;
        bool granular;
        std::function<wxWindow*(TessaroFrame&)> field;
        const char* typed;
    } cases[] = {
        {"play panel fade time", false, [](TessaroFrame& f) { return f.getPlayPanel()->fadeText; }, "1800"},
        {"start sound fade", false,
         [](TessaroFrame& f) {
             wxAuiNotebook* book = f.getSteadyRightNotebook();
             book->SetSelection(static_cast<size_t>(book->GetPageIndex(f.getStartStopPanel())));
             runUntilIdle();
             return f.getStartStopPanel()->getSection(StartStopPanel::kStart).fadeText;
         },
         "150"},
        {"granular window grains", true, [](TessaroFrame& f) { return f.getGranularPanel()->getWindowGrainsControl(0); },
         "1"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        frame = openMainFrame();
        if (c.granular)
            sendCommand(CommandId::ModeGranular);
        open(project, false);
        focusField(c.field(*frame));
        typeText(c.typed);
        runUntilIdle();
        ASSERT_TRUE(closeAsTheUserDoes());
    }
    // The next window is made on the same heap.
    frame = openMainFrame();
    open(project, false);
}

// A project the window itself saved under a name with an extension of the
// designer's ("v12.project"), and a runtime name that is a link to it: the
// export must not write the runtime file through the link over that project.
TEST_F(DesignerSessionTest, ExportWritesNothingThroughALinkToAProjectSavedUnderAnotherExtension)
{
    frame = openMainFrame();
    open(project, false);
    const std::string otherProject = folders->file("v12.project");
    prompts.answerFiles({wxString::FromUTF8(otherProject)});
    sendCommand(CommandId::SaveAs);
    ASSERT_EQ(frame->getProjectPath(), otherProject);
    std::unique_ptr<ProjectData> reread(new ProjectData());
    ASSERT_TRUE(loadKVTP(otherProject, 2, false, *reread)) << "the window made a project file";
    const std::string kept = readFileBytes(otherProject);

    open(project, false);
    ASSERT_EQ(symlink("v12.project", folders->file("car.kvt").c_str()), 0);
    prompts.answerFiles({wxString::FromUTF8(folders->file("car.kvt"))});
    // Refused with a box and asked again (cancelled), or written over the project.
    prompts.acknowledgeMessage();
    prompts.cancelFiles();
    prompts.acknowledgeMessage();
    sendCommand(CommandId::ExportForRuntime);
    EXPECT_TRUE(readFileBytes(otherProject) == kept)
        << "the project v12.project now holds a runtime file; the boxes said:\n" << promptTexts();
    reread.reset(new ProjectData());
    EXPECT_TRUE(loadKVTP(otherProject, 2, false, *reread));
}
