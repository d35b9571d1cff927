#pragma once

#include "sonovar/update/BrowserLauncher.h"
#include "sonovar/update/logic/UpdateCheck.h"
#include "sonovar/update/logic/WorkerThread.h"

#include <wx/event.h>
#include <wx/timer.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

class IUserPrompts;
class wxWindow;

// The update check of the main window. When enabled, a worker asks the update
// server once, after a short wait, whether a newer version exists; the GUI
// thread polls for the answer with a timer, joins the worker and shows the
// notice when there is one. Disabled, nothing runs. Destruction stops the
// timer and joins the worker, which ends its wait or its transfer at once.
class ApplicationUpdateNotification : public wxEvtHandler
{
public:
    static constexpr int kPollMs = 5000;
    // The name the worker shows in debuggers (cut by the system to 15 bytes).
    static constexpr const char* kWorkerName = "KORVEL UpdateNotification";

    // frame: the notice's parent. installedVersion packed major << 16 | minor << 8 | patch.
    // launcher null: the system's default browser.
    ApplicationUpdateNotification(wxWindow* frame, IUserPrompts& prompts, const std::string& url,
                                  uint32_t installedVersion, bool enabled,
                                  std::chrono::milliseconds wait = kUpdateCheckWait,
                                  IBrowserLauncher* launcher = nullptr);
    ~ApplicationUpdateNotification() override;
    ApplicationUpdateNotification(const ApplicationUpdateNotification&) = delete;
    ApplicationUpdateNotification& operator=(const ApplicationUpdateNotification&) = delete;

    bool isEnabled() const { return m_enabled; }
    const UpdateCheckState& getState() const { return m_state; }
    // Null when disabled.
    wxTimer* getPollTimer() const { return m_timer.get(); }
    // Whether a worker exists that has not been joined yet.
    bool hasWorker() const { return m_worker != nullptr; }

private:
    void onTimer(wxTimerEvent& event);

    bool m_enabled;
    std::string m_title;
    wxWindow* m_frame;
    std::unique_ptr<wxTimer> m_timer;
    IUserPrompts& m_prompts;
    WxBrowserLauncher m_defaultLauncher;
    IBrowserLauncher& m_launcher;
    UpdateCheckState m_state;
    std::unique_ptr<WorkerThread> m_worker;

    wxDECLARE_EVENT_TABLE();
};
