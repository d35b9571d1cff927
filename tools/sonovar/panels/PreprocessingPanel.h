#pragma once

#include <wx/scrolwin.h>

#include <string>
#include <vector>

class CentralPanel;
class GranularSynthesisSettings;
class IUserPrompts;
class TessaroFrame;
class wxChoice;
class wxFocusEvent;
class wxSlider;
class wxTextCtrl;

// The choices of "FFT Buffer Size", in order.
const std::vector<std::string>& fftBufferSizes();

// "Display Options" in granular mode: the analysis and display settings of the
// centre spectrum view. The FFT size of the spectrogram (kept per ramp and so
// in the project), the frequency Offset and Number of Frequencies shown (Hz),
// the resulting Max Frequency and the Contrast of the colours; each change is
// applied to the spectrum view at once. Offset, Number of Frequencies and
// Contrast live only here and in the view. It scrolls: the notebook page that
// holds it may be narrower and lower than its rows.
class PreprocessingPanel : public wxScrolledWindow
{
public:
    static constexpr int kMaxFrequencyId = 11999;
    static constexpr int kOffsetId = 12000;
    static constexpr int kFrequenciesId = 12001;

    // prompts: where an FFT size the ramp is too short for is reported.
    PreprocessingPanel(TessaroFrame* frame, GranularSynthesisSettings* accSettings,
                       GranularSynthesisSettings* decSettings, IUserPrompts& prompts);
    ~PreprocessingPanel() override;

    void setCentralPanel(CentralPanel* centralPanel) { m_centralPanel = centralPanel; }

    // The chosen FFT size into ramp rampType (0 acceleration, 1 deceleration)
    // and the spectrum view; with redraw the spectrum is recomputed.
    void setFFTParametersAndShow(int rampType, bool redraw);

    void onFftBufferSize(wxCommandEvent& event);
    void onContrast(wxCommandEvent& event);
    // Enter in Offset or Number of Frequencies: the text's leading integer,
    // held in its range, is applied.
    void onOffset(wxCommandEvent& event);
    void onNumberFrequencies(wxCommandEvent& event);
    // Offset or Number of Frequencies loses the keyboard: a whole integer is
    // applied as on Enter; any other text is refused and becomes "0".
    void onTextEntry(wxFocusEvent& event);

    wxChoice* m_fftSizeChoice = nullptr;
    wxSlider* m_contrastSlider = nullptr;
    wxTextCtrl* m_maxFrequencyText = nullptr;
    wxTextCtrl* m_offsetText = nullptr;
    wxTextCtrl* m_frequenciesText = nullptr;
    TessaroFrame* m_frame = nullptr;
    GranularSynthesisSettings* m_accSettings = nullptr;
    GranularSynthesisSettings* m_decSettings = nullptr;
    CentralPanel* m_centralPanel = nullptr;
    int m_rampType = 0;

private:
    // A frequency-axis value typed into text: applied to member of the
    // spectrum view, or, outside min .. max, logged and replaced by fallback.
    void applyFrequencyAxis(wxTextCtrl* text, int& member, int min, int max, int fallback, bool isOffset);
    // The view's points go into its ramp's tags before a recomputation
    // reloads them from there.
    void keepPoints();

    IUserPrompts& m_prompts;
};
