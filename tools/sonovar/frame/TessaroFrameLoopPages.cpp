#include "sonovar/frame/TessaroFrame.h"

#include "sonovar/panels/SettingsExhaustPanel.h"
#include "sonovar/panels/SettingsPanelLoop.h"
#include "sonovar/views/CentralPanel.h"
#include "synthesis/ProjectData.h"
#include "synthesis/SteadyLoopSettings.h"

// The steady-loop and exhaust pages' part in the project commands, in one place.

void TessaroFrame::resetEngineLoopPage()
{
    m_loopPanel->reset();
    m_engineLoops->clear();
    m_centralPanel->clearLoopChart();
}

void TessaroFrame::refreshEngineLoopPage()
{
    // Rows, estimates, the loop chart and the play panel's RPM range.
    m_loopPanel->refreshFromSettings(*m_engineLoops);
    m_loopPanel->Refresh();
}

void TessaroFrame::resetExhaustPage()
{
    m_exhaustPanel->reset();
}

void TessaroFrame::refreshExhaustPage()
{
    m_exhaustPanel->refreshFromSettings(*m_exhaustLoops);
    m_exhaustPanel->Refresh();
}

void TessaroFrame::takeLoopPageGains(ProjectData& project) const
{
    m_loopPanel->writeDesignerGains(project.engineLoops);
}
