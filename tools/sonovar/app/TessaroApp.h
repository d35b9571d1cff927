#pragma once

#include "sonovar/app/AppStartup.h"
#include "sonovar/prompts/WxUserPrompts.h"

#include <wx/app.h>

#include <string>
#include <vector>

// The window toolkit's application object.
class TessaroApp : public wxApp
{
public:
    // The arguments as the process received them, the program name first.
    explicit TessaroApp(std::vector<std::string> arguments);
    // As the toolkit's factory makes it: the arguments come from the toolkit, in UTF-8.
    TessaroApp() = default;

    bool OnInit() override;
    int OnRun() override;
    int OnExit() override;

private:
    std::vector<std::string> m_arguments;
    AppStartup m_startup;
    WxUserPrompts m_prompts;
    int m_exitCode = -1;
};

wxDECLARE_APP(TessaroApp);
