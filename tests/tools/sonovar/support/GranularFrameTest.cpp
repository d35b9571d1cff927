/*
 * Brings the main frame into granular mode and gives tests short ways to choose ramps, use menus
 * and wait for the spectrum. Ramp files and radio buttons are set on the control and announced
 * with an event, then the event loop runs until the result has been computed and painted. The
 * pointers to panels, view and settings are borrowed from the frame and must not be used after it
 * closes.
 */
#include "GranularFrameTest.h"

#include "RampFixtures.h"

#include "sonovar/frame/CommandIds.h"
#include "sonovar/frame/TessaroFrame.h"
#include "sonovar/panels/SettingsPanelGranular.h"
#include "sonovar/views/CentralPanel.h"
#include "sonovar/views/FrequencyPanel.h"
#include "sonovar/views/logic/SpectrumPoints.h"
#include "sonovar/views/logic/ViewTransform.h"
#include "synthesis/GranularSynthesisSettings.h"

#include <wx/filepicker.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/statusbr.h>

void GranularFrameTest::SetUp()
{
    GuiTest::SetUp();
    if (HasFatalFailure())
        return;
    // The transform is shared by the whole process, so a pan or zoom left by an earlier test would
    // move the pixel positions this one computes.
    ViewTransform::shared().reset();
    frame = openMainFrame();
    // The mode is switched before the panels are fetched and read.
    sendCommand(CommandId::ModeGranular);
    panel = frame->getGranularPanel();
    central = frame->getCentralPanel();
    // Both are dereferenced later, so a missing one has to end the setup here.
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(central, nullptr);
    spectrum = central->m_spectrumView;
    points = spectrum->m_points.get();
    acc = frame->getAccSettings();
    dec = frame->getDecSettings();
}

void GranularFrameTest::sendCommand(int id)
{
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetEventObject(frame);
    frame->ProcessWindowEvent(command);
    runUntilIdle();
}

void GranularFrameTest::clickMenuItem(int id)
{
    wxMenuItem* item = frame->GetMenuBar()->FindItem(id);
    ASSERT_NE(item, nullptr) << "no menu item " << id;
    // A radio item also counts as checkable, so it is handled first; the toggle below would try to
    // uncheck one that is already chosen.
    if (item->GetKind() == wxITEM_RADIO)
        item->Check(true);
    else if (item->IsCheckable())
        item->Check(!item->IsChecked());
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetEventObject(frame);
    // The state is read after the change, as a real click reports it: a check item that was off
    // sends 1, one that was on sends 0.
    command.SetInt(item->IsCheckable() && item->IsChecked() ? 1 : 0);
    frame->ProcessWindowEvent(command);
    runUntilIdle();
}

bool GranularFrameTest::isMenuChecked(int id)
{
    const wxMenuItem* item = frame->GetMenuBar()->FindItem(id);
    // An id that is not in the menu bar counts as unchecked, so a false result does not prove that
    // the item exists.
    return item != nullptr && item->IsChecked();
}

std::string GranularFrameTest::chooseChirp(int rampType, const std::string& name, double seconds, double startHz,
                                           double endHz, double silenceSeconds)
{
    // The file lies in the test's temporary folder and goes away with it.
    const std::string path = folders->file(name);
    writeRampWav(path, harmonicChirp(seconds, startHz, endHz, silenceSeconds));
    choose(rampType, path);
    return path;
}

void GranularFrameTest::choose(int rampType, const std::string& path)
{
    wxFilePickerCtrl* picker = panel->getRampPicker(rampType);
    picker->SetPath(wxString::FromUTF8(path));
    // SetPath alone sends no event, so the panel would not learn of the new file.
    wxFileDirPickerEvent event(wxEVT_FILEPICKER_CHANGED, picker, picker->GetId(), picker->GetPath());
    picker->GetEventHandler()->ProcessEvent(event);
    waitForLayers();
}

void GranularFrameTest::chooseRadio(int rampType)
{
    wxRadioButton* radio = panel->getRampRadio(rampType);
    radio->SetValue(true);
    wxCommandEvent event(wxEVT_RADIOBUTTON, radio->GetId());
    event.SetEventObject(radio);
    radio->GetEventHandler()->ProcessEvent(event);
    waitForLayers();
}

void GranularFrameTest::waitForLayers()
{
    runUntilIdle();
    // Without a computed spectrum there is nothing to wait for and no failure is recorded; a test
    // that needs one must check the flag itself.
    if (central->m_spectrumComputed)
    {
        // Paints what is already invalid at once, so the wait does not depend on when the next
        // paint event comes.
        spectrum->Update();
        EXPECT_TRUE(waitUntil([&] { return spectrum->m_drawState == FrequencyPanel::DRAW_LAYERS; }))
            << "the spectrum was not painted";
    }
    runUntilIdle();
}

void GranularFrameTest::repaintSpectrum()
{
    // Update paints only invalid areas, so the view is marked first; otherwise the call could do
    // nothing.
    spectrum->Refresh();
    spectrum->Update();
    runUntilIdle();
}

wxString GranularFrameTest::status(int field)
{
    return frame->GetStatusBar()->GetStatusText(field);
}
