/*
 * Moves the preference values between their file, the inherited Preferences fields and the
 * controls. The constructor must fill the fields before createControls, which copies them into the
 * widgets once. From then on the handlers carry edits back into the fields, and onClose exports
 * those. The interval goes one step further: it is also handed to the main frame's auto-save
 * timer.
 */
#include "sonovar/panels/PreferenceDialog.h"

#include "base/io/FileUtil.h"
#include "sonovar/frame/TessaroFrame.h"
#include "sonovar/panels/NumberText.h"

#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <string>

wxBEGIN_EVENT_TABLE(PreferenceDialog, wxFrame)
    EVT_CLOSE(PreferenceDialog::onClose)
wxEND_EVENT_TABLE()

PreferenceDialog::PreferenceDialog(wxWindow* parent, const std::string& path)
    : wxFrame(parent, wxID_ANY, "Preferences", wxDefaultPosition, wxSize(450, 600),
              wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxRESIZE_BORDER | wxFRAME_FLOAT_ON_PARENT,
              "frame"),
      filePath(path)
{
    // Path type 0 is taken as no file yet, and the default values are written out as a first one.
    // A load that fails changes no field, so the controls then show the defaults.
    if (getPathType(filePath.c_str()) != 0)
        loadPreferences(filePath);
    else
        exportSettings(filePath);
    createControls();
}

void PreferenceDialog::createControls()
{
    // The panel needs no sizer in the frame: wxFrame stretches an only child over its client area.
    // The parents delete their child windows, so the raw pointers are not freed here.
    wxPanel* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                 wxTAB_TRAVERSAL | wxBORDER_NONE | wxCLIP_CHILDREN, "panel");

    m_autoSaveCheck = new wxCheckBox(panel, wxID_ANY, "Enable Auto-Save (s)", wxDefaultPosition, wxDefaultSize, 0,
                                     wxDefaultValidator, "check");
    m_autoSaveCheck->SetValue(autoSaveEnabled);
    m_autoSaveCheck->Bind(wxEVT_CHECKBOX, &PreferenceDialog::onAutoSaveCheck, this);

    // The seconds as the interval's float with six decimals: 60000 ms shows "60.000000".
    const std::string seconds = std::to_string(static_cast<float>(autoSaveMs * 0.001));
    m_secondsText = new wxTextCtrl(panel, kSecondsFieldId, seconds, wxDefaultPosition, wxSize(80, -1),
                                   wxTE_PROCESS_ENTER, wxDefaultValidator, "text");
    // 80 pixels, or as wide as the first text needs where the theme's field
    // padding would cut it off.
    const int fittingWidth = m_secondsText->GetSizeFromTextSize(m_secondsText->GetTextExtent(seconds)).x;
    if (fittingWidth > 80)
        m_secondsText->SetMinSize(wxSize(fittingWidth, -1));
    // wxTE_PROCESS_ENTER above is what makes this event arrive. Text typed without Enter never
    // reaches autoSaveMs, and so is not in the exported file either.
    m_secondsText->Bind(wxEVT_TEXT_ENTER, &PreferenceDialog::onAutoSaveTime, this);

    m_updateNotificationCheck = new wxCheckBox(panel, wxID_ANY, "Enable Update Notification", wxDefaultPosition,
                                               wxDefaultSize, 0, wxDefaultValidator, "check");
    m_updateNotificationCheck->SetValue(updateNotificationEnabled);
    m_updateNotificationCheck->Bind(wxEVT_CHECKBOX, &PreferenceDialog::onUpdateNotificationCheck, this);

    wxBoxSizer* autoSaveRow = new wxBoxSizer(wxHORIZONTAL);
    autoSaveRow->Add(m_autoSaveCheck, 0, wxEXPAND | wxALL, 5);
    autoSaveRow->Add(m_secondsText, 0, wxEXPAND | wxALL, 5);
    wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);
    column->Add(autoSaveRow, 0, wxEXPAND | wxALL, 5);
    column->Add(m_updateNotificationCheck, 0, wxEXPAND | wxALL, 5);
    panel->SetSizer(column);
}

void PreferenceDialog::onAutoSaveCheck(wxCommandEvent& event)
{
    // Sets the flag alone; the timer is not touched from here.
    autoSaveEnabled = event.IsChecked();
}

void PreferenceDialog::onUpdateNotificationCheck(wxCommandEvent& event)
{
    updateNotificationEnabled = event.IsChecked();
}

void PreferenceDialog::onAutoSaveTime(wxCommandEvent&)
{
    const std::string text = m_secondsText->GetValue().utf8_string();
    if (!isInteger(text))
        return;
    // "90" gives 90000 ms, and "0" gives the default of 60000 ms.
    const int ms = autoSaveMsFromSeconds(std::strtol(text.c_str(), nullptr, 10));
    if (ms == autoSaveMs)
        return;
    // Stored before the frame and timer are looked up, so the new interval is exported at the
    // close even when either is absent.
    autoSaveMs = ms;

    TessaroFrame* frame = TessaroFrame::findFrom(this);
    if (frame == nullptr)
        return;
    Timer* timer = frame->getAutoSaveTimer();
    if (timer == nullptr)
        return;
    // The interval is changed between stop and start, so a running timer does not go on with the
    // old one.
    if (timer->IsRunning())
        timer->Stop();
    timer->setIntervalMs(static_cast<float>(ms));
    timer->startTimer();
}

void PreferenceDialog::onClose(wxCloseEvent& event)
{
    // Written before the veto is considered, so a forced close saves too. The event is not
    // skipped: wxWidgets' default close handling, which destroys the window, must not run.
    exportSettings(filePath);
    // The frame owns the window and deletes it: a close only hides it, also
    // when the close cannot be vetoed.
    if (event.CanVeto())
        event.Veto();
    Hide();
}
