/*
 * Carries the process arguments through start-up and opens the main frame, on a project if one was
 * named. OnInit stores the exit code that OnRun then tests: -1 enters the event loop, 0 or more
 * ends at once with that code. OnExit releases what start-up acquired.
 */
#include "sonovar/app/TessaroApp.h"

#include "sonovar/app/AppInfo.h"
#include "sonovar/app/BatchMode.h"
#include "sonovar/frame/TessaroFrame.h"

#include <utility>

TessaroApp::TessaroApp(std::vector<std::string> arguments) : m_arguments(std::move(arguments))
{
}

bool TessaroApp::OnInit()
{
    // Empty only when the toolkit's factory made this object; otherwise the constructor's
    // arguments are kept unchanged.
    if (m_arguments.empty())
    {
        for (int i = 0; i < argc; ++i)
            m_arguments.emplace_back(argv[i].utf8_str().data());
    }
    m_startup.initialise(m_arguments);
    m_exitCode = m_startup.getExitCode();
    if (m_startup.isBatch())
        return true;

    const std::string& projectPath = m_startup.getProjectPath();
    TessaroFrame* frame = new TessaroFrame(projectPath.empty() ? nullptr : projectPath.c_str(), kAppTitle,
                                           getVersionString(), kPackedVersion,
                                           wxString::FromUTF8(m_startup.getTitle()), m_prompts);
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
