/*
 * Runs start-up when the toolkit initialises, then either ends with a batch command's exit code or
 * shows a plain frame and enters the event loop. OnInit must run first, because it stores the exit
 * code that OnRun tests.
 */
#include "sonovar/TessaroApp.h"

#include "sonovar/BatchMode.h"

#include <wx/frame.h>

#include <utility>

TessaroApp::TessaroApp(std::vector<std::string> arguments) : m_arguments(std::move(arguments))
{
}

bool TessaroApp::OnInit()
{
    if (m_arguments.empty())
    {
        for (int i = 0; i < argc; ++i)
            m_arguments.emplace_back(argv[i].utf8_str().data());
    }
    m_startup.initialise(m_arguments);
    m_exitCode = m_startup.getExitCode();
    // Batch also returns true: on false the toolkit would end without calling OnRun, which hands
    // back the exit code.
    if (m_startup.isBatch())
        return true;

    // The main frame (views, panels, project) takes this window's place; it
    // opens getProjectPath() when one was given.
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, wxString::FromUTF8(m_startup.getTitle()));
    SetTopWindow(frame);
    frame->Centre(wxBOTH);
    frame->Show();
    return true;
}

int TessaroApp::OnRun()
{
    if (m_exitCode >= 0)
        return m_exitCode;
    return wxApp::OnRun();
}

int TessaroApp::OnExit()
{
    m_startup.exit();
    wxApp::OnExit();
    return 0;
}
