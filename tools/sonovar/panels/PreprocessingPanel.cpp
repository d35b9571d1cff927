/*
 * Carries the FFT size, the frequency axis and the contrast from the controls into the centre
 * view's FrequencyPanel. That view is reached through m_centralPanel, so setCentralPanel has to be
 * called before any control has an effect. A new FFT size or axis value recomputes the spectrum,
 * and the points set in the view are saved first and loaded again afterwards. A new contrast only
 * asks for a redraw. Both text fields end in applyFrequencyAxis, whether the entry comes by Enter
 * or by loss of focus.
 */
#include "sonovar/panels/PreprocessingPanel.h"

#include "base/Logger.h"
#include "sonovar/frame/TessaroFrame.h"
#include "sonovar/panels/NumberText.h"
#include "sonovar/prompts/IUserPrompts.h"
#include "sonovar/views/CentralPanel.h"
#include "sonovar/views/FrequencyPanel.h"
#include "synthesis/GranularSynthesisSettings.h"

#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/wrapsizer.h>

#include <climits>
#include <cstdlib>

namespace
{
constexpr int kBorder = 5;
constexpr int kScrollStep = 10;
// Zero-based index into fftBufferSizes(): inserting a size before it shifts the default.
constexpr int kDefaultFftChoice = 4;  // "16384"
constexpr int kHighestFrequency = 22050;
constexpr int kDefaultFrequencies = 500;

// The decimal integer the text begins with (sign allowed), 0 when it begins
// with none; held within int.
int leadingInteger(const wxString& text)
{
    // strtol stops at the first character that is no digit: "250 Hz" gives 250 and "abc" gives 0.
    // Numbers beyond long saturate there, and the checks below narrow the result to int.
    const long value = std::strtol(text.utf8_string().c_str(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// A label over its field.
wxBoxSizer* labelled(wxWindow* parent, const wxString& label, wxWindow* field)
{
    // The returned sizer has no owner until the caller adds it to another sizer.
    wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALL, kBorder);
    column->Add(field, 0, wxALL, kBorder);
    return column;
}
}

const std::vector<std::string>& fftBufferSizes()
{
    // The texts serve as both labels and values: setFFTParametersAndShow reads the size back from
    // the selected text, so each entry has to begin with its number.
    static const std::vector<std::string> sizes = {"1024",  "2048",  "4096",   "8192",  "16384",
                                                   "32768", "65536", "100000", "131072"};
    return sizes;
}

PreprocessingPanel::PreprocessingPanel(TessaroFrame* frame, GranularSynthesisSettings* accSettings,
                                       GranularSynthesisSettings* decSettings, IUserPrompts& prompts)
    : wxScrolledWindow(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxHSCROLL | wxVSCROLL),
      m_frame(frame),
      m_accSettings(accSettings),
      m_decSettings(decSettings),
      m_prompts(prompts)
{
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->AddSpacer(15);

    wxBoxSizer* group = new wxBoxSizer(wxVERTICAL);
    group->Add(new wxStaticText(this, wxID_ANY, "FFT Buffer Size"), 0, wxALL, kBorder);
    wxArrayString choices;
    for (const std::string& size : fftBufferSizes())
        choices.Add(size);
    m_fftSizeChoice = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, choices);
    m_fftSizeChoice->SetSelection(kDefaultFftChoice);
    group->Add(m_fftSizeChoice, 0, wxALL, kBorder);
    group->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, kBorder);
    group->Add(new wxStaticText(this, wxID_ANY, "Spectrum"), 0, wxALL, kBorder);

    const wxSize textSize(50, -1);
    m_offsetText =
        new wxTextCtrl(this, kOffsetId, "0", wxDefaultPosition, textSize, wxTE_PROCESS_ENTER);
    m_frequenciesText =
        new wxTextCtrl(this, kFrequenciesId, wxString::Format("%d", kDefaultFrequencies), wxDefaultPosition,
                       textSize, wxTE_PROCESS_ENTER);
    m_maxFrequencyText = new wxTextCtrl(this, kMaxFrequencyId, "500", wxDefaultPosition, textSize, wxTE_READONLY);
    // The columns wrap: the notebook page is often narrower than the three.
    wxWrapSizer* axisRow = new wxWrapSizer(wxHORIZONTAL);
    axisRow->Add(labelled(this, "Offset", m_offsetText), 0, wxALL, kBorder);
    axisRow->Add(labelled(this, "Number of Frequencies", m_frequenciesText), 0, wxALL, kBorder);
    axisRow->Add(labelled(this, "Max Frequency", m_maxFrequencyText), 0, wxALL, kBorder);
    group->Add(axisRow, 0, wxEXPAND | wxALL, kBorder);

    group->Add(new wxStaticText(this, wxID_ANY, "Contrast"), 0, wxALL, kBorder);
    m_contrastSlider = new wxSlider(this, wxID_ANY, 100, 10, 1500, wxDefaultPosition, wxSize(300, -1),
                                    wxSL_HORIZONTAL | wxSL_VALUE_LABEL);
    group->Add(m_contrastSlider, 0, wxALL, kBorder);
    sizer->Add(group, 0, wxEXPAND | wxALL, kBorder);
    SetSizer(sizer);
    SetScrollRate(kScrollStep, kScrollStep);
    // Takes the virtual size from the sizer's needs; the scroll bars get their range from it.
    FitInside();

    m_fftSizeChoice->Bind(wxEVT_CHOICE, &PreprocessingPanel::onFftBufferSize, this);
    m_contrastSlider->Bind(wxEVT_SLIDER, &PreprocessingPanel::onContrast, this);
    // Loss of focus goes through onTextEntry, which tests the whole text and then calls the same
    // handlers that Enter reaches directly.
    m_offsetText->Bind(wxEVT_KILL_FOCUS, &PreprocessingPanel::onTextEntry, this);
    m_frequenciesText->Bind(wxEVT_KILL_FOCUS, &PreprocessingPanel::onTextEntry, this);
    m_offsetText->Bind(wxEVT_TEXT_ENTER, &PreprocessingPanel::onOffset, this);
    m_frequenciesText->Bind(wxEVT_TEXT_ENTER, &PreprocessingPanel::onNumberFrequencies, this);
}

PreprocessingPanel::~PreprocessingPanel()
{
    // The controls are child windows, deleted by the base class only after this destructor has
    // run. Their events must not reach a panel whose own part is already gone.
    m_fftSizeChoice->Unbind(wxEVT_CHOICE, &PreprocessingPanel::onFftBufferSize, this);
    m_contrastSlider->Unbind(wxEVT_SLIDER, &PreprocessingPanel::onContrast, this);
}

void PreprocessingPanel::keepPoints()
{
    // Uses the view's ramp type, not this panel's: setFFTParametersAndShow may already have stored
    // a new m_rampType while the points still belong to the ramp in the view. Callers have to make
    // sure that m_centralPanel is set.
    if (m_frame != nullptr)
        m_frame->loadBaseFrequenciesFromSpectrumView(m_centralPanel->m_spectrumView->m_rampType);
}

void PreprocessingPanel::setFFTParametersAndShow(int rampType, bool redraw)
{
    // Remembered for onFftBufferSize, which applies a later choice to the same ramp.
    m_rampType = rampType;
    // Null stands for an unknown ramp type as well as for a ramp without settings; both end in the
    // log message.
    GranularSynthesisSettings* ramp = rampType == 0 ? m_accSettings : rampType == 1 ? m_decSettings : nullptr;
    if (ramp == nullptr)
    {
        Logger::instance()->error("PreprocessingPanel::setFFTParametersAndShow - Error\n");
        return;
    }
    if (m_centralPanel == nullptr)
        return;
    const int size = leadingInteger(m_fftSizeChoice->GetStringSelection());
    FrequencyPanel* spectrumView = m_centralPanel->m_spectrumView;
    // Ramp and view get the same size, so the stored setting matches what is displayed. Without
    // redraw the values are set and nothing is recomputed here.
    ramp->fftWindowSize = size;
    spectrumView->m_fftSize = size;
    spectrumView->m_showPlayWindow = false;
    if (redraw)
    {
        keepPoints();
        // A size the ramp is too short for is reported there.
        m_centralPanel->updateSpectrum();
        spectrumView->Refresh();
    }
}

void PreprocessingPanel::onFftBufferSize(wxCommandEvent&)
{
    setFFTParametersAndShow(m_rampType, true);
}

void PreprocessingPanel::onContrast(wxCommandEvent&)
{
    const int value = m_contrastSlider->GetValue();
    // The slider runs from 10 to 1500, so its value is positive; the test keeps 0 and below out of
    // the view should that range change.
    if (m_centralPanel == nullptr || value <= 0)
        return;
    FrequencyPanel* spectrumView = m_centralPanel->m_spectrumView;
    spectrumView->m_contrast = value;
    // Refresh only queues the repaint, so the contrast and the draw state are both set by the time
    // it runs.
    spectrumView->m_drawState = FrequencyPanel::DRAW_RECOMPUTE;
    spectrumView->Refresh();
}

void PreprocessingPanel::onOffset(wxCommandEvent&)
{
    if (m_centralPanel == nullptr)
        return;
    // The view's field is passed by reference, and applyFrequencyAxis writes the accepted value
    // straight into it.
    applyFrequencyAxis(m_offsetText, m_centralPanel->m_spectrumView->m_frequencyOffset, 0, kHighestFrequency, 0,
                       true);
}

void PreprocessingPanel::onNumberFrequencies(wxCommandEvent&)
{
    if (m_centralPanel == nullptr)
        return;
    // The minimum is 1, as a range of 0 would leave no frequencies to show. A value out of range
    // is not moved to the nearest limit: 30000 becomes 500, not 22050.
    applyFrequencyAxis(m_frequenciesText, m_centralPanel->m_spectrumView->m_frequencyRange, 1, kHighestFrequency,
                       kDefaultFrequencies, false);
}

void PreprocessingPanel::applyFrequencyAxis(wxTextCtrl* text, int& member, int min, int max, int fallback,
                                            bool isOffset)
{
    // An empty field leaves the view as it is; leadingInteger would have turned it into 0.
    if (text == nullptr || text->GetValue().empty())
        return;
    int value = leadingInteger(text->GetValue());
    if (value < min || value > max)
    {
        if (isOffset)
            Logger::instance()->log("PreprocessingPanel::Offset value invalid=%d (min=%d, max=%d), set to 0.\n",
                                    value, min, max);
        else
            Logger::instance()->log("PreprocessingPanel::Number Frequencies value invalid=%d, set to %d.\n", value,
                                    fallback);
        // ChangeValue, unlike SetValue, sends no text event, so correcting the field does not look
        // like typing.
        text->ChangeValue(wxString::Format("%d", fallback));
        value = fallback;
    }

    FrequencyPanel* spectrumView = m_centralPanel->m_spectrumView;
    // Has to come before clearPoints, after which there would be nothing left to save, and before
    // the axis value changes. There is no comparison with the old value: entering the same number
    // again goes through all the steps too.
    keepPoints();
    member = value;
    spectrumView->m_recomputeFrequencyAxis = true;
    spectrumView->m_points->clearPoints();
    spectrumView->m_feedbackPoints.clear();
    spectrumView->computeSpectrumImage();
    // Reports on the computation just made. The new axis value stays in place after the warning,
    // and the points are still loaded below.
    if (spectrumView->lastImageResult() == SpectrumImageResult::FftTooLarge)
        m_prompts.showMessage(wxString::Format("FFT Buffer Size too large: %d. Must be < %d", spectrumView->m_fftSize,
                                               spectrumView->m_sampleCount),
                              "Warning", wxOK | wxICON_EXCLAMATION, this);
    spectrumView->loadBaseFrequencyPoints();
    m_centralPanel->Refresh();
}

void PreprocessingPanel::onTextEntry(wxFocusEvent& event)
{
    // wxWidgets needs focus events to be passed on, or the native control may not handle losing
    // the keyboard properly.
    event.Skip();
    // The keyboard also leaves when the frame closes; nothing is applied then.
    if (IsBeingDeleted())
        return;
    wxTextCtrl* text = wxDynamicCast(event.GetEventObject(), wxTextCtrl);
    if (text == nullptr || text->GetValue().empty())
        return;
    // Stricter than Enter, where leadingInteger takes 12 from "12abc".
    if (!isInteger(text->GetValue().utf8_string()))
    {
        Logger::instance()->error("PreprocessingPanel: Invalid entry: %s\n", text->GetValue().utf8_string().c_str());
        text->ChangeValue("0");
        return;
    }
    // The handlers are called directly and ignore the event's content; it is built only because
    // their signature asks for one. The control's id picks the handler, so the two ids have to
    // stay distinct.
    wxCommandEvent enter(wxEVT_TEXT_ENTER, text->GetId());
    if (text->GetId() == kOffsetId)
        onOffset(enter);
    else if (text->GetId() == kFrequenciesId)
        onNumberFrequencies(enter);
}
