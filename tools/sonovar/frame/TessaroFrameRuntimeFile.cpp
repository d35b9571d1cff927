/*
 * Writes the open project out as a runtime file, and turns a runtime file back into a project. The
 * export saves first, stops if parts of the project did not load, asks for a path and then writes.
 * The import does what can fail early, reading the file and preparing the sound folder, before it
 * resets the open project; after that it fills the model, writes the sounds and saves a project
 * file beside them. Both commands finish by telling the designer the outcome and setting the
 * status text back to Ready.
 */
#include "sonovar/frame/TessaroFrame.h"

#include "base/Logger.h"
#include "base/PathUtil.h"
#include "base/io/FileUtil.h"
#include "platform/PlatformFileSystem.h"
#include "sonovar/frame/ProjectCommandScope.h"
#include "sonovar/frame/ProjectFileDialog.h"
#include "sonovar/frame/logic/ImportFileNames.h"
#include "sonovar/frame/logic/ImportedSounds.h"
#include "sonovar/frame/logic/RuntimePath.h"
#include "sonovar/prompts/IUserPrompts.h"
#include "synthesis/GranularSynthesisSettings.h"
#include "synthesis/ProjectData.h"
#include "synthesis/RuntimeFile.h"
#include "synthesis/StaticSoundSettings.h"
#include "synthesis/SteadyLoopSettings.h"

#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/utils.h>

#include <algorithm>
#include <memory>
#include <string>

// Export for Runtime and Import Runtime Data.

namespace
{
// The leading newline lets this follow another message as a line of its own.
const char* const kNoFileExported = "\nNo file exported.";
}

void TessaroFrame::onExportForRuntime(wxCommandEvent&)
{
    // Lives until the handler returns: the dialogs below let the auto-save timer run, and its
    // Notify does nothing while a project command is running.
    ProjectCommandScope command(*this);
    SetStatusText(wxGetTranslation("Exporting..."), 1);
    m_auiManager.Update();

    // Stays as it is when the project has no path after the save or when the file dialog is
    // cancelled; the other outcomes replace it.
    std::string text = kNoFileExported;
    // An untitled project is named first: it is saved beside its runtime file.
    // Not saved (the designer kept another program's change, or the write
    // failed): the file on disk is not ours, and the export leaves it alone.
    const bool saved = saveProject(true);
    // Read after the save, which may have just given the project its path. A named project whose
    // save failed is still exported; only the note of the runtime path in the project file depends
    // on saved.
    const bool named = !m_projectPath.empty();
    // A runtime file without the parts that did not load would play another engine.
    const std::vector<std::string> missing = named ? partsMissingFromExport() : std::vector<std::string>();
    if (!missing.empty())
    {
        std::string parts;
        for (const std::string& line : missing)
            parts += "\n" + line;
        Logger::instance()->error("Error: TessaroFrame::onExportForRuntime: parts of '%s' did not load.\n",
                                  m_projectPath.c_str());
        text = "\nThese parts of the project did not load:" + parts + kNoFileExported;
    }
    else if (named)
    {
        // The export works from the model in memory, not from the project file, so it holds the
        // current settings even when the save did not go through.
        std::unique_ptr<ProjectData> project(new ProjectData());
        fillProject(*project);
        const std::string path = chooseRuntimePath(makeDefaultRuntimePath(m_projectPath));
        bool exported = false;
        if (!path.empty())
        {
            wxBusyCursor busy;
            exported = exportRuntimeData(path, *project, m_mode, true);
        }
        // The runtime path goes into the project file only after a successful export. That write
        // can change the file's identity, so rememberDiskState has to follow it: otherwise
        // diskStateChanged would report the change and the timer would pause the auto-save.
        if (exported)
        {
            text = "\nKVT Version = " + std::to_string(KvtVersion) + "\nExport for runtime to: " + path;
            // Our own change to the project file: not another program's.
            if (saved && writeRuntimePath(m_projectPath, path))
                rememberDiskState();
        }
        else if (!path.empty())
        {
            text = "\n" + runtimeExportFailure(path) + kNoFileExported;
        }
    }
    m_prompts.showMessage(wxString::FromUTF8(text), "Info", wxOK | wxICON_EXCLAMATION, nullptr);
    SetStatusText(wxGetTranslation("Ready"), 1);
    m_auiManager.Update();
}

// Gives lines ready for the message box: the name of a part, then its details where there are
// some. An empty result lets the export go on.
std::vector<std::string> TessaroFrame::partsMissingFromExport() const
{
    std::vector<std::string> lines;
    // A ramp counts as missing when it still carries the name of a source that did not load; it
    // adds two lines, the part's name and the file with its reason.
    const auto missingRamp = [&lines](HeldProjectParts::Part part, const GranularSynthesisSettings& ramp) {
        if (ramp.missingSourceFileName.empty())
            return;
        lines.push_back(HeldProjectParts::partName(part));
        lines.push_back(ramp.missingSourceFileName + ": " + ramp.missingSourceReason);
    };
    // A list is reported for missing recordings or for being short. If the project file held 6
    // loops and 4 are in the list, the part is named even when those 4 have their recordings.
    const auto missingLoops = [this, &lines](HeldProjectParts::Part part, const SteadyLoopSettings& list) {
        // Loops of the file that the list's checks refused (their RPMs) are not in it at all.
        const bool cutShort = m_heldParts.loopCount(part) > list.loops.size();
        if (!list.hasMissingRecordings() && !cutShort)
            return;
        lines.push_back(HeldProjectParts::partName(part));
        for (const std::string& file : list.missingRecordings())
            lines.push_back(file);
    };
    // Only what the runtime file of this mode holds: a granular file has no
    // engine loops, a steady-loop file no ramps.
    if (m_mode == 1)
    {
        missingRamp(HeldProjectParts::Part::AccelerationRamp, *m_accSettings);
        missingRamp(HeldProjectParts::Part::DecelerationRamp, *m_decSettings);
    }
    else
    {
        missingLoops(HeldProjectParts::Part::EngineLoops, *m_engineLoops);
    }
    // Checked in both modes, unlike the ramps and the engine loops.
    missingLoops(HeldProjectParts::Part::ExhaustLoops, *m_exhaustLoops);
    // Read only in part from the file: the page shows reset values until the designer sets them.
    if (m_heldParts.holds(HeldProjectParts::Part::ExhaustLoad))
        lines.push_back(HeldProjectParts::partName(HeldProjectParts::Part::ExhaustLoad));
    return lines;
}

// Asks until the name is acceptable or the dialog is cancelled, which returns an empty string.
// Each round offers the same proposed path again.
std::string TessaroFrame::chooseRuntimePath(const std::string& proposed)
{
    for (;;)
    {
        const std::string chosen = showFileDialog(m_prompts, this, "Runtime Data Location", kRuntimeWildcard,
                                                  wxFD_SAVE | wxFD_OVERWRITE_PROMPT, nullptr, proposed.c_str());
        if (chosen.empty())
            return chosen;
        // The comparison needs the name with its extension, since a name typed without one could
        // otherwise pass as different from the project file it would become.
        const std::string completed = withDefaultExtension(chosen, kRuntimeExtension);
        if (!replacesProjectFile(completed, m_projectPath))
            return completeSavePath(chosen, kRuntimeExtension);
        Logger::instance()->warning("Warning: TessaroFrame::onExportForRuntime: '%s' is a project file: the "
                                    "runtime file is not written over it.\n",
                                    completed.c_str());
        m_prompts.showMessage(wxString::FromUTF8(completed + "\nThis is a project file: the runtime file is not "
                                                             "written over it. \nPlease choose another name."),
                              "Warning", wxOK | wxICON_EXCLAMATION, nullptr);
    }
}

void TessaroFrame::onImportRuntimeData(wxCommandEvent&)
{
    ProjectCommandScope command(*this);
    // May save the open project or ask about it. A refusal ends the import before a file is even
    // chosen.
    if (!mayAbandonProject())
        return;
    const std::string path = showFileDialog(m_prompts, this, "Runtime Data Location", kRuntimeWildcard,
                                            wxFD_OPEN | wxFD_FILE_MUST_EXIST, nullptr);
    if (path.empty())
        return;
    SetStatusText(wxGetTranslation("Importing..."), 1);
    m_auiManager.Update();

    // Read into an object of its own, so that a file that fails halfway leaves the model alone.
    std::unique_ptr<RuntimeData> runtime(new RuntimeData());
    std::string name;
    getFileName(path, name, false);
    const std::string soundFolder = makeImportFolder(path);
    std::string failure;
    {
        wxBusyCursor busy;
        // The link test needs the path without its trailing slash: on POSIX systems a path ending
        // in a slash names the link's target and not the link. makeImportFolder ends its result in
        // a slash, so exactly that character is dropped.
        std::string folderPath = soundFolder;
        folderPath.pop_back();
        // The order matters: a runtime file that cannot be read leaves no new folder behind, and
        // the link is ruled out before a folder is created.
        if (!importRuntimeData(path, *runtime))
            failure = path + "\nError importing file. \nSee Log for details.";
        else if (platformIsLink(folderPath.c_str()))
        {
            Logger::instance()->error("Error: TessaroFrame::onImportRuntimeData: '%s' is a link: nothing is "
                                      "written through it.\n",
                                      folderPath.c_str());
            failure = soundFolder + "\nThe folder of the imported sounds is a link: nothing is written through it.";
        }
        else if (getPathType(soundFolder.c_str()) != 2 && !createDirectory(soundFolder.c_str()))
        {
            Logger::instance()->error("Error: TessaroFrame::onImportRuntimeData: Cannot create folder '%s'\n",
                                      soundFolder.c_str());
            failure = soundFolder + "\nCannot create the folder of the imported sounds. \nSee Log for details.";
        }
    }
    // Nothing of the project was touched.
    if (!failure.empty())
    {
        m_prompts.showMessage(wxString::FromUTF8(failure), "Warning", wxOK | wxICON_EXCLAMATION, nullptr);
        SetStatusText(wxGetTranslation("Ready"), 1);
        m_auiManager.Update();
        return;
    }

    // There is no way back from here, as the old project leaves the model. Forgetting the disk
    // state keeps the old file's identity from being compared with the new project's file.
    resetBeforeLoad();
    forgetDiskState();
    copyRuntimeIntoModel(*runtime, projectModel());
    // Not needed after the copy, so its memory is released before the sounds are written.
    runtime.reset();

    // Plain pointers into the settings the frame owns; they are valid only as long as the frame
    // keeps those objects.
    ImportTargets targets;
    targets.start = m_startSound.get();
    targets.startAlternative = m_startAlternativeSound.get();
    targets.stop = m_stopSound.get();
    targets.engineLoops = m_engineLoops.get();
    targets.exhaustLoops = m_exhaustLoops.get();
    targets.acceleration = m_accSettings.get();
    targets.deceleration = m_decSettings.get();
    // The callback is asked for a yes or no on overwriting a file. The returned lists of written
    // and failed files are extended below with the project file, and together make up the closing
    // message.
    ImportedFiles files = writeImportedSounds(targets, soundFolder, name, [this](const std::string& file) {
        return m_prompts.askQuestion(
                   wxString::FromUTF8("File already exists\n\nDo you want to overwrite?\n\n" + file), "Overwrite",
                   wxYES_NO, this) == wxID_YES;
    });
    applySettingsToPanels();

    // A new project, whole: saved now and by the auto-save from here on. A
    // project file there already is replaced only when the designer agrees;
    // kept, or a link, it is not written and the imported project stays untitled.
    const std::string projectPath = soundFolder + name + ".kvtp";
    // A link is never written, an existing file only after a yes, and a path not in use without a
    // question. With the name "car" imported from /data, the path is /data/soundSource/car.kvtp.
    bool writeProject = true;
    if (platformIsLink(projectPath.c_str()))
    {
        Logger::instance()->error("Error: TessaroFrame::onImportRuntimeData: '%s' is a link: it is not written "
                                  "through.\n",
                                  projectPath.c_str());
        writeProject = false;
    }
    else if (isFile(projectPath.c_str()))
    {
        writeProject = m_prompts.askQuestion(
                           wxString::FromUTF8("File already exists\n\nDo you want to overwrite?\n\n" + projectPath),
                           "Overwrite", wxYES_NO, this) == wxID_YES;
    }
    // A hold left from the previous project would otherwise stop the auto-save of the new one.
    m_autoSaveHeld = false;
    if (writeProject)
    {
        setProjectPath(projectPath);
        wxBusyCursor busy;
        // Collects what the save had to leave out. If it is not empty, the project file counts as
        // written even though saveProject returned false.
        std::vector<std::string> left;
        if (saveProject(false, &left) || !left.empty())
            files.written.push_back(m_projectPath);
        else
            files.failed.push_back(m_projectPath);
        // Written, but without what has no file name.
        for (const std::string& part : left)
        {
            // A sound that already failed above may turn up here again; the search keeps it from
            // being listed twice.
            if (std::find(files.failed.begin(), files.failed.end(), part) == files.failed.end())
                files.failed.push_back(part);
        }
    }
    else
    {
        // The empty path keeps the timer from saving, and makes hasUnsavedChanges judge by the
        // project's content, so the imported work is still asked about before it is abandoned.
        m_projectPath.clear();
        SetTitle(wxString::FromUTF8(m_title));
        files.failed.push_back(projectPath);
    }

    std::string text = "Project imported in: " + soundFolder;
    for (const std::string& file : files.written)
        text += "\n" + file;
    if (!files.failed.empty())
    {
        text += "\n\nNot written:";
        for (const std::string& file : files.failed)
            text += "\n" + file;
    }
    m_prompts.showMessage(wxString::FromUTF8(text), "Info", wxOK | wxICON_EXCLAMATION, nullptr);
    SetStatusText(wxGetTranslation("Ready"), 1);
    m_auiManager.Update();
}
