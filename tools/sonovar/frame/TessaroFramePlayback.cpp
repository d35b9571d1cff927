#include "sonovar/frame/TessaroFrame.h"

#include "sonovar/panels/PlayPanelLight.h"

// The frame's play commands: the engine sound (Space) and the source preview.

void TessaroFrame::onPlayStop(wxCommandEvent&)
{
    m_playPanel->togglePlay();
}

void TessaroFrame::onPlayStopSource(wxCommandEvent&)
{
    if (m_playPanel != nullptr)
        m_playPanel->togglePreview();
}
