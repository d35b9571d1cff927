#include "sonovar/frame/TessaroFrame.h"

#include "sonovar/panels/PreferenceDialog.h"

#include <wx/intl.h>
#include <wx/utils.h>

TessaroFrame::TimerFrame::TimerFrame(TessaroFrame* owner, float intervalMs) : Timer(owner, intervalMs)
{
}

TessaroFrame::TimerFrame::~TimerFrame() = default;

void TessaroFrame::TimerFrame::startTimer()
{
    Start(static_cast<int>(m_intervalMs), wxTIMER_CONTINUOUS);
}

void TessaroFrame::TimerFrame::Notify()
{
    TessaroFrame* frame = static_cast<TessaroFrame*>(m_owner);
    // Not inside a project command (its dialogs and questions let the timer
    // run), and not while the auto-save is held.
    if (!frame->m_preferences->autoSaveEnabled || frame->m_projectPath.empty() || frame->isProjectCommandRunning() ||
        frame->m_autoSaveHeld)
        return;
    // Another program changed or removed the file: it is not overwritten behind the designer's back.
    if (frame->diskStateChanged())
    {
        frame->holdAutoSaveForDiskChange();
        return;
    }

    bool saved = false;
    {
        wxBusyCursor busy;
        frame->SetStatusText(wxGetTranslation("Auto-Saving..."), 1);
        frame->m_auiManager.Update();
        saved = frame->saveProject(false);
    }
    frame->SetStatusText(wxGetTranslation(saved ? "Ready" : "Auto-Save failed"), 1);
    frame->m_auiManager.Update();
    if (!saved)
        frame->reportAutoSaveFailure();
}
