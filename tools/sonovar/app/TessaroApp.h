#pragma once

#include "sonovar/app/AppStartup.h"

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
    int m_exitCode = -1;
};

wxDECLARE_APP(TessaroApp);
