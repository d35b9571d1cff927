#include "sonovar/frame/TessaroFrame.h"

#include "base/Logger.h"
#include "base/PathUtil.h"
#include "base/io/FileUtil.h"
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

#include <memory>
#include <string>

// Export for Runtime and Import Runtime Data.

namespace
{
const char* const kNoFileExported = "\nNo file exported.";
}

void TessaroFrame::onExportForRuntime(wxCommandEvent&)
{
    ProjectCommandScope command(*this);
    SetStatusText(wxGetTranslation("Exporting..."), 1);
    m_auiManager.Update();

    std::string text = kNoFileExported;
    // An untitled project is named first: it is saved beside its runtime file.
    const bool named = !m_projectPath.empty() || saveProjectAs();
    if (named)
    {
        if (!m_projectPath.empty())
            saveProject(true);
        std::unique_ptr<ProjectData> project(new ProjectData());
        fillProject(*project);
        const std::string proposed = makeDefaultRuntimePath(m_projectPath);
        const std::string path = showFileDialog(m_prompts, this, "Runtime Data Location", kRuntimeWildcard,
                                                wxFD_SAVE | wxFD_OVERWRITE_PROMPT, nullptr, proposed.c_str());
        bool exported = false;
        if (!path.empty())
        {
            wxBusyCursor busy;
            exported = exportRuntimeData(path, *project, m_mode, true);
        }
        if (exported)
        {
            text = "\nKVT Version = " + std::to_string(KvtVersion) + "\nExport for runtime to: " + path;
            writeRuntimePath(m_projectPath, path);
        }
    }
    m_prompts.showMessage(wxString::FromUTF8(text), "Info", wxOK | wxICON_EXCLAMATION, nullptr);
    SetStatusText(wxGetTranslation("Ready"), 1);
    m_auiManager.Update();
}

void TessaroFrame::onImportRuntimeData(wxCommandEvent&)
{
    ProjectCommandScope command(*this);
    const std::string path = showFileDialog(m_prompts, this, "Runtime Data Location", kRuntimeWildcard,
                                            wxFD_OPEN | wxFD_FILE_MUST_EXIST, nullptr);
    if (path.empty())
        return;
    SetStatusText(wxGetTranslation("Importing..."), 1);
    m_auiManager.Update();

    std::unique_ptr<RuntimeData> runtime(new RuntimeData());
    std::string name;
    getFileName(path, name, false);
    const std::string soundFolder = makeImportFolder(path);
    std::string failure;
    {
        wxBusyCursor busy;
        if (!importRuntimeData(path, *runtime))
            failure = path + "\nError importing file. \nSee Log for details.";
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

    resetBeforeLoad();
    copyRuntimeIntoModel(*runtime, projectModel());
    runtime.reset();

    ImportTargets targets;
    targets.start = m_startSound.get();
    targets.startAlternative = m_startAlternativeSound.get();
    targets.stop = m_stopSound.get();
    targets.engineLoops = m_engineLoops.get();
    targets.exhaustLoops = m_exhaustLoops.get();
    targets.acceleration = m_accSettings.get();
    targets.deceleration = m_decSettings.get();
    ImportedFiles files = writeImportedSounds(targets, soundFolder, name, [this](const std::string& file) {
        return m_prompts.askQuestion(
                   wxString::FromUTF8("File already exists\n\nDo you want to overwrite?\n\n" + file), "Overwrite",
                   wxYES_NO, this) == wxID_YES;
    });
    applySettingsToPanels();

    // A new project, whole: saved now and by the auto-save from here on.
    setProjectPath(soundFolder + name + ".kvtp");
    m_autoSaveHeld = false;
    {
        wxBusyCursor busy;
        if (saveProject(false))
            files.written.push_back(m_projectPath);
        else
            files.failed.push_back(m_projectPath);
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
