#pragma once

#include "sonovar/views/SplitterWindowPanel.h"

#include <vector>

class FrequencyPanel;
class GranularSynthesisSettings;
class IUserPrompts;
class WavePanel;
struct LoopData;
class wxMouseEvent;

// The centre of the main window: the ramp's wave view above its spectrum
// view (or, in steady-loop mode, the loop chart), with the operations the
// frame and the panels call on them.
class CentralPanel : public SplitterWindowPanel
{
public:
    // prompts: where a command that computes the spectrum reports a refused
    // FFT size.
    CentralPanel(wxWindow* parent, GranularSynthesisSettings* accSettings, GranularSynthesisSettings* decSettings,
                 IUserPrompts& prompts);

    // The cursor of both views at a sample position of the ramp.
    void setCursorPosition(int sample);
    // The ramp's samples in the wave view.
    void showRampWave(const GranularSynthesisSettings* settings);
    // Recomputes the spectrum of the spectrum view's ramp and reloads its
    // points; true when it was computed. A refused FFT size is logged and
    // shown to the user here, once.
    bool updateSpectrum();
    // Empties both views; nothing is refreshed.
    void clearViews();
    void clearLoopChart();
    // The loop chart of loops in the spectrum view.
    void showLoopChart(const std::vector<LoopData>& loops);

    void onMouseWheel(wxMouseEvent& event);
    void onLeftDown(wxMouseEvent& event);

    WavePanel* m_waveView = nullptr;
    FrequencyPanel* m_spectrumView = nullptr;
    bool m_spectrumComputed = false;

private:
    IUserPrompts& m_prompts;

    wxDECLARE_EVENT_TABLE();
};
