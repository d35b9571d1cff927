#include "sonovar/app/TessaroApp.h"

#include "sonovar/app/AppInfo.h"
#include "sonovar/app/BatchMode.h"
#include "sonovar/frame/TessaroFrame.h"

namespace
{
std::vector<std::string> narrowArguments(const wxCmdLineArgsArray& argv, int argc)
{
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i)
    {
        std::string narrow;
        for (wxUniChar c : argv[i])
            narrow += c.IsAscii() ? static_cast<char>(c.GetValue()) : '_';
        args.push_back(narrow);
    }
    return args;
}
}

bool TessaroApp::OnInit()
{
    m_startup.initialise(narrowArguments(argv, argc));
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
