/*
 * Runs one update check on a worker thread and brings its result back to the GUI thread. m_state
 * is the shared part: the constructor fills it before the worker starts, and onTimer leaves the
 * results alone until checkDone is set. The notice is then shown through the prompts.
 */
#include "sonovar/update/ApplicationUpdateNotification.h"

#include "sonovar/app/AppInfo.h"
#include "sonovar/prompts/IUserPrompts.h"
#include "sonovar/update/ApplicationUpdateNotificationDialog.h"

wxBEGIN_EVENT_TABLE(ApplicationUpdateNotification, wxEvtHandler)
    EVT_TIMER(wxID_ANY, ApplicationUpdateNotification::onTimer)
wxEND_EVENT_TABLE()

ApplicationUpdateNotification::ApplicationUpdateNotification(wxWindow* frame, IUserPrompts& prompts,
                                                             const std::string& url, uint32_t installedVersion,
                                                             bool enabled, std::chrono::milliseconds wait,
                                                             IBrowserLauncher* launcher)
    : m_enabled(enabled),
      m_title(kAppTitle),
      m_frame(frame),
      m_prompts(prompts),
      m_launcher(launcher != nullptr ? *launcher : m_defaultLauncher)
{
    m_state.updateUrl = url;
    m_state.installedVersion = installedVersion;
    m_state.latestVersion = installedVersion;
    m_state.wait = wait;
    if (!m_enabled)
        return;

    m_worker.reset(new WorkerThread(runUpdateCheck, &m_state, kWorkerName));
    // Without a worker there is nothing to wait for.
    if (!startThread(*m_worker))
    {
        // Dropped so that neither the destructor nor hasWorker takes it for a running thread.
        m_worker.reset();
        return;
    }
    m_timer.reset(new wxTimer(this, wxID_ANY));
    m_timer->Start(kPollMs, wxTIMER_CONTINUOUS);
}

ApplicationUpdateNotification::~ApplicationUpdateNotification()
{
    if (m_timer)
    {
        m_timer->Stop();
        m_timer.reset();
    }
    // The worker holds a pointer to m_state, so it must be joined before the members are
    // destroyed.
    if (m_worker)
    {
        joinThread(*m_worker);
        m_worker.reset();
    }
}

void ApplicationUpdateNotification::onTimer(wxTimerEvent&)
{
    // The acquire load keeps the reads of the results below from moving ahead of it.
    if (!m_enabled || !m_state.checkDone.load(std::memory_order_acquire))
        return;
    // A modal dialog still dispatches timer events, so polling ends before the notice opens.
    if (m_timer)
        m_timer->Stop();
    if (m_worker)
    {
        joinThread(*m_worker);
        m_worker.reset();
    }
    if (!m_state.updateAvailable)
        return;
    m_state.updateAvailable = false;
    ApplicationUpdateNotificationDialog dialog(m_frame, m_title, m_state.installedVersion, m_state.latestVersion,
                                               m_launcher);
    m_prompts.showUpdateNotice(dialog);
}
