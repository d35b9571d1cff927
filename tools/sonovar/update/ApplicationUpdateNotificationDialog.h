#pragma once

#include <wx/dialog.h>

#include <cstdint>
#include <string>

class IBrowserLauncher;
class wxButton;

// The notice that a newer version exists: the installed and the latest version
// and a "Download Now" button that opens the maker's download page and closes
// the notice.
class ApplicationUpdateNotificationDialog : public wxDialog
{
public:
    // Versions packed as major << 16 | minor << 8 | patch.
    ApplicationUpdateNotificationDialog(wxWindow* parent, const std::string& title, uint32_t installedVersion,
                                        uint32_t latestVersion, IBrowserLauncher& launcher);

    wxButton* getDownloadButton() const { return m_downloadButton; }
    const wxString& getDownloadPage() const { return m_downloadPage; }

private:
    void onDownloadNow(wxCommandEvent& event);
    void onCancel(wxCommandEvent& event);

    wxString m_downloadPage;
    IBrowserLauncher& m_launcher;
    wxButton* m_downloadButton = nullptr;

    wxDECLARE_EVENT_TABLE();
};

// "major.minor.patch" of a packed version.
std::string formatPackedVersion(uint32_t version);
