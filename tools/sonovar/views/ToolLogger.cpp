#include "sonovar/views/ToolLogger.h"

#include <wx/app.h>
#include <wx/strconv.h>

#include <iostream>

wxBEGIN_EVENT_TABLE(ToolLogger, wxTextCtrl)
    EVT_IDLE(ToolLogger::onIdle)
wxEND_EVENT_TABLE()

namespace
{
// UTF-8 as the system writes it; bytes that are not UTF-8 (a file name from
// another system) show as octal escapes instead of losing the whole message.
wxString fromLogText(const std::string& text)
{
    wxString converted = wxString::FromUTF8(text.data(), text.size());
    if (converted.empty() && !text.empty())
        converted = wxString(text.data(), wxMBConvUTF8(wxMBConvUTF8::MAP_INVALID_UTF8_TO_OCTAL), text.size());
    return converted;
}
}

ToolLogger::ToolLogger(wxWindow* parent)
    : wxTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                 wxTE_MULTILINE | wxTE_READONLY | wxBORDER_NONE, wxDefaultValidator, "text"),
      m_stdoutBuffer(*this)
{
    // Text off the pane's edge (1 mm), so the first column does not touch the border.
    wxTextAttr indented;
    indented.SetLeftIndent(10);
    SetDefaultStyle(indented);
    m_previousStdoutBuffer = std::cout.rdbuf(&m_stdoutBuffer);
}

ToolLogger::~ToolLogger()
{
    std::cout.rdbuf(m_previousStdoutBuffer);
}

void ToolLogger::log(const char* text, uint32_t length)
{
    std::string message(text, length);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_pending.push_back(std::move(message));
    }
    // The toolkit sends idle events only after other events; a message from a
    // worker while the window is quiet would otherwise wait for the next one.
    wxWakeUpIdle();
}

void ToolLogger::onIdle(wxIdleEvent& event)
{
    event.Skip();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_pending.swap(m_work);
    }
    if (m_work.empty())
        return;
    wxString text;
    for (const std::string& message : m_work)
        text += fromLogText(message);
    m_work.clear();
    AppendText(text);
}
