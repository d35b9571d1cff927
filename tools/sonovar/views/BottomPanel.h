#pragma once

class FrequencyPanel;
class GranularSynthesisSettings;
class TessaroFrame;
class WavePanel;
class wxAuiManager;

// The two grain panes of the main frame: the grain under the pointer as a
// waveform ("bottom_panel_wave") and as a frequency-magnitude plot
// ("bottom_panel_frequency"). The holder itself is no window; its views are
// children of the frame and panes of the frame's layout.
class BottomPanel
{
public:
    BottomPanel(GranularSynthesisSettings* accSettings, GranularSynthesisSettings* decSettings,
                wxAuiManager* auiManager);

    // Makes the two views and their panes, once.
    void createPanes();
    // Empties both views; resets the shared view transform. Nothing is refreshed.
    void clearGrainViews();
    // Grain index of ramp rampType in both views, its description in the
    // status bar. Nothing happens for a missing ramp or an index outside its grains.
    void showGrain(int rampType, int index);

    WavePanel* m_grainWaveView = nullptr;
    FrequencyPanel* m_grainSpectrumView = nullptr;
    GranularSynthesisSettings* m_accSettings = nullptr;
    GranularSynthesisSettings* m_decSettings = nullptr;
    wxAuiManager* m_auiManager = nullptr;
    TessaroFrame* m_frame = nullptr;

private:
    // The layout manager's update, once the current event is handled.
    void updateLayoutLater();
};
