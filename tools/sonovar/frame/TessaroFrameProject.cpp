#include "sonovar/frame/TessaroFrame.h"

#include "base/Logger.h"
#include "base/PathUtil.h"
#include "base/io/FileUtil.h"
#include "sonovar/frame/CommandIds.h"
#include "sonovar/frame/ProjectCommandScope.h"
#include "sonovar/frame/ProjectFileDialog.h"
#include "sonovar/panels/LoadSimulationPanel.h"
#include "sonovar/panels/PlayPanelLight.h"
#include "sonovar/panels/logic/LoopRowRules.h"
#include "sonovar/prompts/IUserPrompts.h"
#include "synthesis/GranularSynthesisSettings.h"
#include "synthesis/ProjectData.h"
#include "synthesis/ProjectFile.h"
#include "synthesis/SteadyLoopSettings.h"

#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/filehistory.h>
#include <wx/intl.h>
#include <wx/utils.h>

#include <memory>

// New, Open, the recent files, Save and Save As, and the project load.

ProjectModel TessaroFrame::projectModel() const
{
    ProjectModel model;
    model.start = m_startSound.get();
    model.startAlternative = m_startAlternativeSound.get();
    model.stop = m_stopSound.get();
    model.acceleration = m_accSettings.get();
    model.deceleration = m_decSettings.get();
    model.engineLoops = m_engineLoops.get();
    model.exhaustLoops = m_exhaustLoops.get();
    model.engineLoad = m_engineLoad.get();
    model.exhaustLoad = m_exhaustLoad.get();
    model.fadeMaxTimeMs = m_fadeMaxTimeMs.get();
    return model;
}

void TessaroFrame::onNew(wxCommandEvent&)
{
    ProjectCommandScope command(*this);
    if (!mayAbandonProject())
        return;
    // A save dialog: the file comes into being at the first save, and an
    // existing one is replaced only once the user agreed.
    const std::string path =
        completeSavePath(showFileDialog(m_prompts, this, "Project File", kProjectWildcard,
                                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT, nullptr),
                         kProjectExtension);
    if (path.empty())
        return;
    resetAll();
    setProjectPath(path);
    // A file there already is another project's: the first save replaces it whole.
    forgetDiskState();
    m_autoSaveHeld = false;
}

void TessaroFrame::onOpen(wxCommandEvent&)
{
    ProjectCommandScope command(*this);
    if (!mayAbandonProject())
        return;
    const std::string path = showFileDialog(m_prompts, this, "Open Project File", kProjectWildcard,
                                            wxFD_OPEN | wxFD_FILE_MUST_EXIST, nullptr);
    if (path.empty())
        return;
    bool loaded = false;
    {
        wxBusyCursor busy;
        SetStatusText(wxGetTranslation("Loading Project..."), 1);
        m_auiManager.Update();
        loaded = loadProject(path);
    }
    if (!loaded)
        reportLoadFailure(path, "> TessaroFrame: %s\n");
    SetStatusText(wxGetTranslation("Ready"), 1);
    m_auiManager.Update();
}

void TessaroFrame::onSelectRecentFiles(wxCommandEvent& event)
{
    ProjectCommandScope command(*this);
    if (!mayAbandonProject())
        return;
    const size_t index = static_cast<size_t>(event.GetId() - CommandId::FirstRecentFile);
    std::string file;
    bool loaded = false;
    {
        wxBusyCursor busy;
        SetStatusText(wxGetTranslation("Loading..."), 1);
        m_auiManager.Update();
        if (index < m_fileHistory->GetCount())
            file = m_fileHistory->GetHistoryFile(index).utf8_string();
        loaded = !file.empty() && loadProject(file);
    }
    if (!loaded)
        reportLoadFailure(file, "> TessaroFrame::onSelectRecentFiles: Error: %s\n");
    SetStatusText(wxGetTranslation("Ready"), 1);
    m_auiManager.Update();
}

namespace
{
// "\n<heading>:\n<line>\n<line>..." for a box, or nothing when there are no lines.
std::string linesUnderHeading(const char* heading, const std::vector<std::string>& lines)
{
    if (lines.empty())
        return std::string();
    std::string text = std::string("\n") + heading + ":";
    for (const std::string& line : lines)
        text += "\n" + line;
    return text;
}

// "\nFiles that failed:\n<file>: <reason>..." for a box, or nothing.
std::string refusedFilesText(const std::vector<std::string>& refused)
{
    return linesUnderHeading("Files that failed", refused);
}

// A path as the working folder reads it, made absolute: a project named on the
// command line keeps its folder for the paths stored relative to it.
std::string projectPathFromWorkingFolder(const std::string& path)
{
    if (isAbsolutePath(path.c_str()))
        return path;
    const wxString folder = wxGetCwd();
    if (folder.empty())
        return path;
    return normalizeSlashesCopy(folder.utf8_string()) + "/" + path;
}

// "engine loops, exhaust loops, exhaust load simulation".
std::string joinedPartNames(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}
}

void TessaroFrame::reportLoadFailure(const std::string& path, const char* logFormat)
{
    const std::string message = path + "\nError loading file. \nMode selected: " +
                                (m_mode == 1 ? "GRANULAR" : "LOOP") + refusedFilesText(m_loadRefusals) +
                                "\nSee Log for details.";
    Logger::instance()->error(logFormat, message.c_str());
    m_prompts.showMessage(wxString::FromUTF8(message), "Warning", wxOK | wxICON_EXCLAMATION, nullptr);
}

bool TessaroFrame::loadProject(const std::string& path)
{
    if (path.empty())
        return false;
    std::string canonical;
    canonicalizePath(projectPathFromWorkingFolder(path), canonical);
    m_fileHistory->AddFileToHistory(wxString::FromUTF8(canonical));

    resetBeforeLoad();
    std::unique_ptr<ProjectData> project(new ProjectData());
    bool complete = false;
    const bool loaded = loadKVTP(canonical, m_mode, false, *project, &complete);
    m_loadRefusals = project->refusedFiles();
    if (!loaded)
    {
        // Untitled: neither Save nor the auto-save may write the partly reset
        // model over the project that failed.
        m_projectPath.clear();
        SetTitle(wxString::FromUTF8(m_title));
        forgetDiskState();
        m_autoSaveHeld = false;
        return false;
    }
    copyProjectIntoModel(*project, projectModel());
    m_heldParts = project->heldParts;
    project.reset();
    applySettingsToPanels();
    setProjectPath(canonical);
    rememberDiskState();
    // The unreplaced state of each held part is the model as a save takes it
    // from the panels, not as the reader left it.
    if (!m_heldParts.empty())
    {
        prepareSave();
        std::unique_ptr<ProjectData> filled(new ProjectData());
        fillProject(*filled);
        m_heldParts.takeFingerprints(*filled);
    }

    // Saves write the parts that did not load back as the file has them.
    m_autoSaveHeld = false;
    if (!complete)
    {
        const std::string message = canonical + "\nSome parts of the project could not be loaded: " +
                                    joinedPartNames(m_heldParts.partNames()) +
                                    ". \nSaving keeps them as they are in the file until you replace them. " +
                                    unshownPartsText() + refusedFilesText(m_loadRefusals) + "\nSee Log for details.";
        Logger::instance()->warning("Warning: TessaroFrame::loadProject: %s\n", message.c_str());
        m_prompts.showMessage(wxString::FromUTF8(message), "Warning", wxOK | wxICON_EXCLAMATION, nullptr);
    }
    return true;
}

std::string TessaroFrame::unshownPartsText() const
{
    std::string text;
    // A loop list that stopped at a loop its checks refused: the page shows the loops before it.
    const auto cutShort = [&](HeldProjectParts::Part part, const SteadyLoopSettings& list, const char* page) {
        if (m_heldParts.loopCount(part) > list.loops.size())
            text += std::string("\nThe ") + page + " page shows only the loops before the one refused: an edit "
                    "there replaces the file's " + HeldProjectParts::partName(part) + ". ";
        // Six rows: a rebuild from them keeps no loop beyond the sixth.
        else if (m_heldParts.holds(part) && list.loops.size() > static_cast<size_t>(kLoopRowCount))
            text += std::string("\nThe ") + page + " page shows the first " + std::to_string(kLoopRowCount) +
                    " loops: an edit there keeps only those. ";
    };
    cutShort(HeldProjectParts::Part::EngineLoops, *m_engineLoops, "Sources Engine");
    cutShort(HeldProjectParts::Part::ExhaustLoops, *m_exhaustLoops, "Sources Exhaust");
    if (m_heldParts.holds(HeldProjectParts::Part::ExhaustLoad))
        text += "\nThe Load Exhaust page shows reset values: an edit there replaces the file's exhaust load "
                "simulation. ";
    return text;
}

void TessaroFrame::onSave(wxCommandEvent&)
{
    saveProject(true);
}

void TessaroFrame::onSaveAs(wxCommandEvent&)
{
    saveProjectAs();
}

bool TessaroFrame::saveProjectAs()
{
    ProjectCommandScope command(*this);
    const std::string path =
        completeSavePath(showFileDialog(m_prompts, this, "Project File", kProjectWildcard,
                                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT, nullptr),
                         kProjectExtension);
    // Cancelled: the project keeps its path (and its auto-save).
    const std::string previous = m_projectPath;
    if (!setProjectPath(path))
        return false;
    std::vector<std::string> leftOut;
    if (saveProject(true, &leftOut))
        return true;
    // Written without some parts: the file is there, and the project with it.
    if (!leftOut.empty())
        return false;
    // Not written there: the project stays where it is, so that the auto-save
    // goes on writing the file it came from instead of one that cannot be written.
    if (!setProjectPath(previous))
    {
        m_projectPath.clear();
        SetTitle(wxString::FromUTF8(m_title));
    }
    return false;
}

void TessaroFrame::fillProject(ProjectData& project)
{
    project.fadeMaxTimeMs = fadeTimeToSave(m_playPanel->getFadeMaxTimeMs());
    project.heldParts = m_heldParts;
    // What the designer set, not what a Solo or Mute plays at the moment.
    copyModelIntoProject(projectModel(), m_engineLoadPanel->getEditor().getReference(),
                         m_exhaustLoadPanel->getEditor().getReference(), project);
    takeLoopPageGains(project);
}

bool TessaroFrame::saveProject(bool explicitSave, std::vector<std::string>* notWritten)
{
    ProjectCommandScope command(*this);
    if (explicitSave)
        takeTypedText();
    if (m_projectPath.empty())
        return saveProjectAs();
    std::string canonical;
    canonicalizePath(m_projectPath, canonical);
    setProjectPath(canonical);
    // Another program's change is replaced only when the designer agrees.
    if (explicitSave && !mayReplaceChangedFile())
        return false;

    prepareSave();
    std::unique_ptr<ProjectData> project(new ProjectData());
    fillProject(*project);
    std::vector<std::string> left;
    const bool written = writeKVTP(m_projectPath, m_diskPath, *project, &left);
    if (written)
    {
        rememberDiskState();
        m_heldParts.releaseReplaced(*project);
    }
    else
    {
        left.clear();
    }
    // A file that holds less than the project is no success.
    const bool saved = written && left.empty();
    if (saved)
        m_autoSaveFailureReported = false;
    Logger::instance()->log("Saving... '%s' %s\n", m_projectPath.c_str(), saved ? "OK" : "Error");
    if (!left.empty())
        Logger::instance()->error("Error: TessaroFrame::saveProject: not saved (no file name): %s\n",
                                  joinedPartNames(left).c_str());
    if (explicitSave)
    {
        if (saved)
            m_autoSaveHeld = false;
        else if (!written)
            m_prompts.showMessage(wxString::FromUTF8(m_projectPath + "\nError saving file. \nSee Log for details."),
                                  "Warning", wxOK | wxICON_EXCLAMATION, nullptr);
        else
            m_prompts.showMessage(wxString::FromUTF8(m_projectPath +
                                                     "\nSaved without these parts: they have no sound file. " +
                                                     linesUnderHeading("Not saved", left)),
                                  "Warning", wxOK | wxICON_EXCLAMATION, nullptr);
    }
    if (notWritten != nullptr)
        *notWritten = left;
    return saved;
}

std::string TessaroFrame::completeSavePath(const std::string& path, const char* extension)
{
    const std::string completed = withDefaultExtension(path, extension);
    if (completed == path || !isFile(completed.c_str()))
        return completed;
    // The dialog asked about the name as typed, not about this one.
    const int answer =
        m_prompts.askQuestion(wxString::FromUTF8("File already exists\n\nDo you want to overwrite?\n\n" + completed),
                              "Overwrite", wxYES_NO, this);
    return answer == wxID_YES ? completed : std::string();
}
