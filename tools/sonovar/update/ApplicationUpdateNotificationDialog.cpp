/*
 * Tells the user that a newer version exists and, on request, hands the download page to a browser
 * launcher. The constructor builds the whole window and turns both packed versions into text
 * through formatPackedVersion; after that the event table routes button presses to the two
 * handlers. Whether an update exists is decided by the caller: both versions are shown as given
 * and never compared here. The launcher is held by reference, so it must outlive the dialog.
 */
#include "sonovar/update/ApplicationUpdateNotificationDialog.h"

#include "base/TextTranslator.h"
#include "sonovar/update/BrowserLauncher.h"
#include "sonovar/update/logic/UpdateCheck.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <cstdio>

wxBEGIN_EVENT_TABLE(ApplicationUpdateNotificationDialog, wxDialog)
    // Cancel first: the entry after it takes every other button.
    EVT_BUTTON(wxID_CANCEL, ApplicationUpdateNotificationDialog::onCancel)
    EVT_BUTTON(wxID_ANY, ApplicationUpdateNotificationDialog::onDownloadNow)
wxEND_EVENT_TABLE()

namespace
{
wxString translated(const char* text)
{
    // Decoded explicitly as UTF-8, because a plain conversion from char* would use the encoding of
    // the current locale.
    return wxString::FromUTF8(TextTranslator::instance().translate(text));
}

wxString versionLine(const char* label, uint32_t version)
{
    return translated(label) + " " + wxString::FromUTF8(formatPackedVersion(version));
}
}

std::string formatPackedVersion(uint32_t version)
{
    // The masks keep each part at 255 or less, so the longest text, "255.255.255", fits easily.
    // Bits above the lowest 24 are dropped: 0x020A03 gives "2.10.3".
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u.%u", (version >> 16) & 0xFF, (version >> 8) & 0xFF, version & 0xFF);
    return text;
}

ApplicationUpdateNotificationDialog::ApplicationUpdateNotificationDialog(wxWindow* parent, const std::string& title,
                                                                         uint32_t installedVersion,
                                                                         uint32_t latestVersion,
                                                                         IBrowserLauncher& launcher)
    : wxDialog(parent, wxID_ANY, translated("Update Available"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "dialog"),
      m_downloadPage(kDownloadPageAddress),
      m_launcher(launcher)
{
    const wxString headline = translated("New updated") + " " + wxString::FromUTF8(title) + " " +
                              translated("available");

    wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);
    column->AddSpacer(FromDIP(12));
    column->Add(new wxStaticText(this, wxID_ANY, headline));
    column->AddSpacer(FromDIP(12));
    column->Add(new wxStaticText(this, wxID_ANY, versionLine("Installed version", installedVersion)));
    column->Add(new wxStaticText(this, wxID_ANY, versionLine("Latest version", latestVersion)));
    column->AddSpacer(FromDIP(12));
    // wxID_ANY gives the button a generated id, so its press passes the wxID_CANCEL entry of the
    // event table and reaches onDownloadNow.
    m_downloadButton = new wxButton(this, wxID_ANY, translated("Download Now"));
    m_downloadButton->SetDefault();
    // Centred across the column; a vertical box has no vertical alignment to give.
    column->Add(m_downloadButton, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, FromDIP(10));
    column->AddSpacer(FromDIP(10));

    wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
    row->AddSpacer(FromDIP(25));
    row->Add(column);
    row->AddSpacer(FromDIP(25));
    // Comes last because the window is sized to the controls the sizers hold at this moment. The
    // dialog owns row, and row owns column.
    SetSizerAndFit(row);
}

void ApplicationUpdateNotificationDialog::onDownloadNow(wxCommandEvent&)
{
    m_launcher.openUrl(m_downloadPage.utf8_string());
    // By default wxDialog answers Close() with a wxID_CANCEL button event, so this path also ends
    // in onCancel.
    Close();
}

void ApplicationUpdateNotificationDialog::onCancel(wxCommandEvent&)
{
    // Ends the modal loop; a notice that is not modal is hidden instead.
    EndDialog(wxID_CANCEL);
}
