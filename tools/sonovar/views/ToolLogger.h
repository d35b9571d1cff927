#pragma once

#include "base/ILogSink.h"
#include "sonovar/views/LogStreamBuffer.h"

#include <wx/textctrl.h>

#include <mutex>
#include <streambuf>
#include <string>
#include <vector>

// The log pane: a read-only text control that is also a log sink. Any thread
// may log; messages wait in a queue and are appended, as UTF-8, on the GUI
// thread when the toolkit reports idle time. Text written to std::cout takes
// the same road while the view exists.
class ToolLogger : public wxTextCtrl, public ILogSink
{
public:
    explicit ToolLogger(wxWindow* parent);
    ~ToolLogger() override;

    void log(const char* text, uint32_t length) override;

private:
    void onIdle(wxIdleEvent& event);

    std::mutex m_lock;
    std::vector<std::string> m_pending;
    std::vector<std::string> m_work;
    LogStreamBuffer m_stdoutBuffer;
    std::streambuf* m_previousStdoutBuffer = nullptr;

    wxDECLARE_EVENT_TABLE();
};
