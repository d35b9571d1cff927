/*
 * Gives the loop panels their dialog texts, a checked choice of several recordings, column
 * alignment and a gain change that is kept apart from rendering. The functions keep no state
 * between calls; results go back through return values, the files map or the windows passed in.
 */
#include "sonovar/panels/LoopPanelSupport.h"

#include "sonovar/frame/TessaroFrame.h"
#include "sonovar/panels/logic/LoopFileImport.h"
#include "sonovar/panels/logic/RecordingFileTip.h"
#include "synthesis/EngineSoundMixer.h"

#include <wx/filedlg.h>
#include <wx/window.h>

#include <algorithm>
#include <vector>

const char* const kLoopFormatTooltip = kRecordingFileTooltip;

wxString loopFileWildcard()
{
    return wxString::Format("%s files (*.%s)|*.%s|All files (%s)|%s", "wav", "wav", "wav", "*.*", "*.*");
}

wxString importTooltip(const char* exampleName)
{
    return wxString::Format(
        "Filename should contain the recorded RPM ([1-9]rpm e.g. %s).\nMaximum Number of Files = %d", exampleName,
        kMaxImportedFiles);
}

bool chooseLoopFiles(IUserPrompts& prompts, wxWindow* parent, std::map<int, std::string>& files)
{
    files.clear();
    FileDialogRequest request;
    request.parent = parent;
    request.message = "Select Audio File[s]";
    request.wildcard = "WAV files (*.wav)|*.wav";
    // wxFD_CHANGE_DIR asks the dialog to make the chosen folder the process's current directory,
    // which affects relative paths used afterwards.
    request.style = wxFD_OPEN | wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST | wxFD_CHANGE_DIR;
    request.name = "filedlg";
    std::vector<wxString> chosen;
    if (!prompts.chooseFiles(request, chosen, nullptr))
        return false;
    if (static_cast<int>(chosen.size()) > kMaxImportedFiles)
    {
        prompts.showMessage(
            wxString::Format("Number of files exceeded.\nMaximum number of files is %d", kMaxImportedFiles),
            "Warning", wxICON_WARNING, parent);
        return false;
    }
    std::vector<std::string> paths;
    paths.reserve(chosen.size());
    for (const wxString& path : chosen)
        paths.push_back(path.utf8_string());
    // The map has one path per RPM, so it can hold fewer entries than there were chosen files even
    // though the result is true.
    files = collectLoopFilesByRpm(paths);
    return true;
}

void alignColumns(const std::vector<wxWindow*>& header, const std::vector<std::vector<wxWindow*>>& rows)
{
    for (size_t column = 0; column < header.size(); ++column)
    {
        // Every row needs at least as many cells as the header. A header cell with best width 80
        // and minimum 60 above a cell of minimum 70 gives both 80.
        int width = std::max(header[column]->GetBestSize().x, header[column]->GetMinSize().x);
        for (const std::vector<wxWindow*>& row : rows)
            width = std::max(width, row[column]->GetMinSize().x);
        header[column]->SetMinSize(wxSize(width, header[column]->GetMinSize().y));
        for (const std::vector<wxWindow*>& row : rows)
            row[column]->SetMinSize(wxSize(width, row[column]->GetMinSize().y));
    }
}

void changePlayingLoopGains(wxWindow* panel, const std::function<void()>& change)
{
    TessaroFrame* frame = TessaroFrame::findFrom(panel);
    EngineSoundMixer* mixer = frame != nullptr ? frame->getMixer() : nullptr;
    if (mixer == nullptr)
    {
        change();
        return;
    }
    // Held until the function returns, so the refresh is covered too. change must not take this
    // lock again, as std::mutex is not recursive.
    std::unique_lock<std::mutex> lock = mixer->lockRender();
    change();
    mixer->refreshLoopGains();
}
