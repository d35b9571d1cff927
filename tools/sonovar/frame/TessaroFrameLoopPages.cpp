#include "sonovar/frame/TessaroFrame.h"

#include "sonovar/views/CentralPanel.h"
#include "synthesis/ProjectData.h"
#include "synthesis/SteadyLoopSettings.h"

// The steady-loop and exhaust pages' part in the project commands, in one place.

void TessaroFrame::resetEngineLoopPage()
{
    m_engineLoops->clear();
    m_centralPanel->clearLoopChart();
}

void TessaroFrame::refreshEngineLoopPage()
{
    m_centralPanel->showLoopChart(m_engineLoops->loops);
}

void TessaroFrame::resetExhaustPage()
{
}

void TessaroFrame::refreshExhaustPage()
{
}

void TessaroFrame::takeLoopPageGains(ProjectData&) const
{
}
