#include "sonovar/frame/TessaroFrame.h"

#include "base/Logger.h"
#include "base/io/FileUtil.h"
#include "platform/PlatformFileSystem.h"
#include "sonovar/panels/PreferenceDialog.h"
#include "sonovar/prompts/IUserPrompts.h"
#include "synthesis/GranularSynthesisSettings.h"
#include "synthesis/ProjectData.h"
#include "synthesis/ProjectFile.h"
#include "synthesis/StaticSoundSettings.h"
#include "synthesis/SteadyLoopSettings.h"

#include <wx/msgdlg.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#include <memory>

// What a save would write against what is on disk: the question before work
// is abandoned, and the check that the file is still the one last loaded or saved.

namespace
{
bool readFileText(const std::string& path, std::string& text)
{
    uint8_t* data = nullptr;
    uint32_t size = 0;
    if (!readWholeFile(path.c_str(), data, size))
        return false;
    text.assign(reinterpret_cast<const char*>(data), size);
    delete[] data;
    return true;
}
}

void TessaroFrame::prepareSave()
{
    loadBaseFrequenciesFromSpectrumView(m_rampType);
    // The disabled grains become the filter list; a ramp without grains (not
    // extracted since the project was opened, or whose recording did not load)
    // keeps the list the project file gave it.
    for (GranularSynthesisSettings* ramp : {m_accSettings.get(), m_decSettings.get()})
    {
        if (!ramp->filterGrains.empty() && !ramp->grains.empty())
            ramp->updateFilterGrains();
    }
}

// The panels take a typed number when its field loses the keyboard. A save, or
// the question before work is abandoned, comes while the field may still have
// it: the number is taken first, so that the file holds what the field shows.
// Not for the auto-save, which must not act on a number half typed.
void TessaroFrame::takeTypedText()
{
    wxWindow* focus = FindFocus();
    if (focus == nullptr || wxGetTopLevelParent(focus) != this)
        return;
    if (wxSpinCtrl* spin = dynamic_cast<wxSpinCtrl*>(focus))
    {
        // A spin field commits its text as it loses the keyboard, and only then
        // reports a changed number.
#ifdef __WXGTK__
        gtk_spin_button_update(GTK_SPIN_BUTTON(spin->GetHandle()));
#else
        wxSpinEvent event(wxEVT_SPINCTRL, spin->GetId());
        event.SetEventObject(spin);
        event.SetPosition(spin->GetValue());
        spin->GetEventHandler()->ProcessEvent(event);
#endif
        return;
    }
    wxTextCtrl* text = dynamic_cast<wxTextCtrl*>(focus);
    if (text == nullptr)
        return;
    wxFocusEvent event(wxEVT_KILL_FOCUS, text->GetId());
    event.SetEventObject(text);
    text->GetEventHandler()->ProcessEvent(event);
}

bool TessaroFrame::hasProjectContent() const
{
    return !m_startSound->name.empty() || !m_startAlternativeSound->name.empty() || !m_stopSound->name.empty() ||
           !m_accSettings->sourceFileName.empty() || !m_decSettings->sourceFileName.empty() ||
           !m_engineLoops->loops.empty() || !m_exhaustLoops->loops.empty();
}

bool TessaroFrame::hasUnsavedChanges()
{
    if (m_projectPath.empty())
        return hasProjectContent();
    prepareSave();
    std::unique_ptr<ProjectData> project(new ProjectData());
    fillProject(*project);
    std::string wouldWrite;
    if (!printKVTP(m_projectPath, m_diskPath, *project, wouldWrite))
        return true;
    std::string onDisk;
    return !readFileText(m_projectPath, onDisk) || onDisk != wouldWrite;
}

void TessaroFrame::rememberDiskState()
{
    m_diskPath = m_projectPath;
    m_hasDiskIdentity = platformFileIdentity(m_projectPath.c_str(), &m_diskIdentity);
    m_diskChangeReported = false;
}

void TessaroFrame::forgetDiskState()
{
    m_diskPath.clear();
    m_hasDiskIdentity = false;
    m_diskChangeReported = false;
}

bool TessaroFrame::diskStateChanged() const
{
    if (m_projectPath.empty() || m_diskPath != m_projectPath || !m_hasDiskIdentity)
        return false;
    PlatformFileIdentity now;
    return !platformFileIdentity(m_projectPath.c_str(), &now) || now != m_diskIdentity;
}

void TessaroFrame::holdAutoSaveForDiskChange()
{
    m_autoSaveHeld = true;
    if (m_diskChangeReported)
        return;
    m_diskChangeReported = true;
    const std::string message = m_projectPath +
                                "\nThe project file was changed or removed by another program. \n"
                                "Auto-save is paused for this project; Save asks before replacing the file.";
    Logger::instance()->warning("Warning: TessaroFrame: %s\n", message.c_str());
    m_prompts.showMessage(wxString::FromUTF8(message), "Warning", wxOK | wxICON_EXCLAMATION, nullptr);
}

void TessaroFrame::reportAutoSaveFailure()
{
    // The ticks go on trying; the box comes again only after a save succeeded.
    if (m_autoSaveFailureReported)
        return;
    m_autoSaveFailureReported = true;
    m_prompts.showMessage(wxString::FromUTF8(m_projectPath + "\nError auto-saving file. \nSee Log for details."),
                          "Warning", wxOK | wxICON_EXCLAMATION, nullptr);
}

bool TessaroFrame::mayReplaceChangedFile()
{
    // A file that is gone loses nothing when the designer's Save writes it again.
    if (!diskStateChanged() || !isFile(m_projectPath.c_str()))
        return true;
    const std::string question = m_projectPath +
                                 "\nThe project file was changed by another program since it was last "
                                 "loaded or saved.\n\nDo you want to replace it?";
    return m_prompts.askQuestion(wxString::FromUTF8(question), "Overwrite", wxYES_NO | wxICON_EXCLAMATION, this) ==
           wxID_YES;
}

bool TessaroFrame::mayAbandonProject(bool canCancel)
{
    // Not for a close that cannot be stopped: a number refused there would
    // open a box while the session ends.
    if (canCancel)
        takeTypedText();
    if (!hasUnsavedChanges())
        return true;
    // As the auto-save would have saved it.
    const bool autoSave = m_preferences->autoSaveEnabled && !m_projectPath.empty() && !m_autoSaveHeld &&
                          !diskStateChanged();
    if (autoSave && saveProject(false))
        return true;
    // A close that cannot be stopped asks nothing: there is no Cancel to offer.
    if (!canCancel)
        return true;
    const std::string name = m_projectPath.empty() ? std::string("The untitled project") : m_projectPath;
    const int answer = m_prompts.askSaveChanges(
        wxString::FromUTF8(name + "\nhas changes that are not saved.\n\nDo you want to save them?"), "Save Changes",
        this);
    if (answer == wxID_NO)
        return true;
    if (answer != wxID_YES)
        return false;
    return saveProject(true);
}
