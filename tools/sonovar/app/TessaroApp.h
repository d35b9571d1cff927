#pragma once

#include "sonovar/app/AppStartup.h"
#include "sonovar/prompts/WxUserPrompts.h"

#include <wx/app.h>

// The window toolkit's application object.
class TessaroApp : public wxApp
{
public:
    bool OnInit() override;
    int OnRun() override;
    int OnExit() override;

private:
    AppStartup m_startup;
    WxUserPrompts m_prompts;
    int m_exitCode = -1;
};

wxDECLARE_APP(TessaroApp);
