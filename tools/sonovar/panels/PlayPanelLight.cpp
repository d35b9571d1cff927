// PlayPanelLight: construction, controls and their handlers.

#include "sonovar/panels/PlayPanelLight.h"

#include "audio/IAudioBuffer.h"
#include "audio/IAudioSource.h"
#include "sonovar/panels/LoopRowWidgets.h"
#include "sonovar/panels/PlaybackValues.h"
#include "sonovar/panels/WheelScrollsPage.h"
#include "sonovar/panels/WrappedRows.h"
#include "synthesis/EngineSoundMixer.h"
#include "synthesis/GranularSynthesisRuntimeSettings.h"
#include "synthesis/SonovarToolStreamSource.h"
#include "synthesis/StaticSoundPlayer.h"
#include "synthesis/StaticSoundSettings.h"
#include "synthesis/StaticSoundStreamSource.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/wrapsizer.h>

#include <glib.h>

namespace
{
constexpr int kBorder = 5;
constexpr int kFadeTextId = 12999;
constexpr int kSliderWidth = 300;
constexpr int kReadoutWidth = 60;
constexpr int kRpmTextWidth = 60;
constexpr int kScrollStep = 10;

wxTextCtrl* readOnlyText(wxWindow* parent, int width)
{
    return new wxTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(width, -1), wxTE_READONLY);
}

void addLabel(wxWindow* parent, wxSizer* row, const wxString& text)
{
    row->Add(new wxStaticText(parent, wxID_ANY, text), 0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
}
}

// The interval is in milliseconds: 16 gives about 60 ticks a second.
TimerSound::TimerSound(PlayPanelLight* panel) : Timer(panel, 16.0f)
{
}

// The GLib source holds a raw pointer to this timer, so it must be removed before the memory goes.
TimerSound::~TimerSound()
{
    stopTimer();
}

// A non-zero m_sourceId means the timer is running, so repeated starts never add a second source.
// A held timer ignores the call.
void TimerSound::startTimer()
{
    if (m_held || m_sourceId != 0)
        return;
    m_sourceId = g_timeout_add(static_cast<guint>(m_intervalMs), &TimerSound::tick, this);
}

void TimerSound::stopTimer()
{
    if (m_sourceId == 0)
        return;
    g_source_remove(m_sourceId);
    m_sourceId = 0;
}

// Holding stops the timer and blocks later starts. Releasing only allows starts again; it does not
// resume the timer by itself.
void TimerSound::hold(bool held)
{
    if (held)
        stopTimer();
    m_held = held;
}

// Static because g_timeout_add takes a plain C function; data brings back the timer passed there.
int TimerSound::tick(void* data)
{
    TimerSound* timer = static_cast<TimerSound*>(data);
    timer->Notify();
    // Notify stops the timer once nothing moves; its source is gone then.
    return timer->m_sourceId != 0 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

void TimerSound::Notify()
{
    PlayPanelLight* panel = static_cast<PlayPanelLight*>(m_owner);
    // Both displays are updated before the check below, so the last values are drawn before the
    // timer goes idle.
    panel->updateLevelDisplay();
    panel->updatePreviewDisplay();
    // Idle until the next start: nothing plays, nothing is left to show.
    if (!panel->needsRefresh())
        stopTimer();
}

PlayPanelLight::PlayPanelLight(wxWindow* parent, const PlayPanelModel& model, IUserPrompts& prompts)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxHSCROLL | wxVSCROLL),
      previewSound(new StaticSoundSettings(false, false)),
      previewPlayer(new StaticSoundPlayer()),
      model(model),
      m_prompts(prompts)
{
    // The rows of the steady-loop panel made for an earlier play panel are gone.
    loopRowWidgets().clear();
    previewPlayer->setSound(previewSound.get());
}

PlayPanelLight::~PlayPanelLight()
{
    // The child controls are destroyed later, by the base class, so their handlers are unbound
    // before the members they use disappear. The null checks cover a panel whose createControls
    // never ran.
    if (playToggle != nullptr)
        playToggle->Unbind(wxEVT_TOGGLEBUTTON, &PlayPanelLight::onPlayToggle, this);
    if (rpmSlider != nullptr)
        rpmSlider->Unbind(wxEVT_SLIDER, &PlayPanelLight::onRpmSlider, this);
    if (loadFactorSlider != nullptr)
        loadFactorSlider->Unbind(wxEVT_SLIDER, &PlayPanelLight::onLoadFactor, this);
    // With the source removed, no tick can reach a panel that is being taken apart.
    if (timer != nullptr)
        timer->stopTimer();
    timer.reset();
    mode = 0;
    releaseStreams();
    // The player was given a raw pointer to the sound, so it is destroyed first.
    previewPlayer.reset();
    previewSound.reset();
}

// Builds the rows from top to bottom in one vertical sizer and creates the timer last. The panel
// is the parent of every control and deletes them, so the member pointers do not own anything.
void PlayPanelLight::createControls()
{
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    // Each group wraps onto further lines in a narrow pane; what still does not
    // fit scrolls.
    const auto addRow = [&]() {
        wxWrapSizer* row = new wxWrapSizer(wxHORIZONTAL);
        sizer->Add(row, 0, wxEXPAND);
        return row;
    };
    // A label and its field stay together when a row wraps.
    const auto addField = [&](wxSizer* row, const wxString& label, wxWindow* field) {
        wxBoxSizer* pair = new wxBoxSizer(wxHORIZONTAL);
        addLabel(this, pair, label);
        pair->Add(field, 0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
        row->Add(pair, 0, wxALIGN_CENTER_VERTICAL);
    };

    wxWrapSizer* rangeRow = addRow();
    addLabel(this, rangeRow, "RPM");
    minText = readOnlyText(this, kRpmTextWidth);
    addField(rangeRow, "Min", minText);
    maxText = readOnlyText(this, kRpmTextWidth);
    addField(rangeRow, "Max", maxText);
    // Starts with the same value that onFadeTimeEntry falls back to. The text is checked when
    // focus leaves, so a half-typed number is not rejected.
    fadeText = new wxTextCtrl(this, kFadeTextId, "3000", wxDefaultPosition, wxSize(kRpmTextWidth, -1));
    fadeText->Bind(wxEVT_KILL_FOCUS, &PlayPanelLight::onFadeTimeEntry, this);
    addField(rangeRow, "Fade (ms)", fadeText);

    m_rpmRow = addRow();
    // The starting position of 0 is below what onRpmSlider accepts as a speed.
    rpmSlider = createRpmSlider(0, 0, 10000, false);
    m_rpmRow->Add(rpmSlider, 0, wxALL, kBorder);

    wxWrapSizer* transportRow = addRow();
    playToggle = new wxToggleButton(this, wxID_ANY, "Play");
    playToggle->Bind(wxEVT_TOGGLEBUTTON, &PlayPanelLight::onPlayToggle, this);
    transportRow->Add(playToggle, 0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
    // wxRB_GROUP opens a new group and the next radio button created joins it, so Dec must
    // directly follow Acc.
    accRadio = new wxRadioButton(this, wxID_ANY, "Acc", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    decRadio = new wxRadioButton(this, wxID_ANY, "Dec");
    accRadio->SetValue(true);
    accRadio->Bind(wxEVT_RADIOBUTTON, &PlayPanelLight::onRampType, this);
    decRadio->Bind(wxEVT_RADIOBUTTON, &PlayPanelLight::onRampType, this);
    transportRow->Add(accRadio, 0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
    transportRow->Add(decRadio, 0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);

    wxWrapSizer* loadRow = addRow();
    // The sign selects the ramp in applyLoadFactor: below zero is deceleration, zero and above is
    // acceleration.
    loadFactorSlider = new wxSlider(this, wxID_ANY, 0, -100, 100, wxDefaultPosition, wxSize(kSliderWidth, -1),
                                    wxSL_HORIZONTAL | wxSL_MIN_MAX_LABELS | wxSL_VALUE_LABEL);
    loadFactorSlider->Bind(wxEVT_SLIDER, &PlayPanelLight::onLoadFactor, this);
    // Apart, so that the slider goes below its label where the two do not fit.
    addLabel(this, loadRow, "Load Factor (%)");
    loadRow->Add(loadFactorSlider, 0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);

    alternativeStartCheckbox = new wxCheckBox(this, wxID_ANY, "Use Alternative Start Sound");
    alternativeStartCheckbox->Bind(wxEVT_CHECKBOX, &PlayPanelLight::onAlternativeStartSound, this);
    sizer->Add(alternativeStartCheckbox, 0, wxALL, kBorder);

    wxWrapSizer* levelRow = addRow();
    levelText = readOnlyText(this, kReadoutWidth);
    addField(levelRow, "Level (dB FS)", levelText);

    wxWrapSizer* loudnessRow = addRow();
    momentaryText = readOnlyText(this, kReadoutWidth);
    addField(loudnessRow, "Momentary LUFS", momentaryText);
    momentaryMaxText = readOnlyText(this, kReadoutWidth);
    addField(loudnessRow, "Momentary Max LUFS", momentaryMaxText);
    integratedText = readOnlyText(this, kReadoutWidth);
    addField(loudnessRow, "Integrated LUFS", integratedText);

    loudnessToggle = new wxToggleButton(this, wxID_ANY, "Start");
    loudnessToggle->Bind(wxEVT_TOGGLEBUTTON, &PlayPanelLight::onLoudnessToggle, this);
    sizer->Add(loudnessToggle, 0, wxALL, kBorder);

    SetSizer(sizer);
    // Scrolling needs both calls: the rate sets the step in pixels, and FitInside derives the
    // scrollable area from the sizer.
    SetScrollRate(kScrollStep, kScrollStep);
    FitInside();
    relayoutWrappedRowsOnResize(this);
    // The wheel scrolls the panel where the pane is smaller than its rows.
    letWheelScrollPages(this);

    // Started by playback and by a preview.
    timer.reset(new TimerSound(this));
}

// Binds the slider to onRpmSlider but adds it to no sizer; the caller places it. With inverted
// set, the minimum and maximum ends swap sides.
wxSlider* PlayPanelLight::createRpmSlider(int value, int min, int max, bool inverted)
{
    const long style = wxSL_HORIZONTAL | wxSL_VALUE_LABEL | (inverted ? wxSL_INVERSE : 0);
    wxSlider* slider = new wxSlider(this, wxID_ANY, value, min, max, wxDefaultPosition, wxSize(kSliderWidth, -1), style);
    slider->Bind(wxEVT_SLIDER, &PlayPanelLight::onRpmSlider, this);
    return slider;
}

// Mode 2 has no deceleration ramp, so the ramp returns to 0 and Dec is disabled. The mixer gets
// the mode too, if there is one.
void PlayPanelLight::takeFrameMode(int frameMode)
{
    mode = frameMode;
    if (mode == 2)
        rampType = 0;
    if (decRadio != nullptr)
        decRadio->Enable(mode != 2);
    if (model.mixer != nullptr)
        model.mixer->setMode(mode);
}

// False only with the deceleration ramp selected, a deceleration generator present and a mode
// other than 2. With rampType 0 the mixer is not touched; with rampType 1 it must not be null.
bool PlayPanelLight::useMainGenerator() const
{
    return rampType == 0 || model.mixer->getDecelerationGenerator() == nullptr || mode == 2;
}

void PlayPanelLight::onPlayToggle(wxCommandEvent&)
{
    // The toggle already holds its new state when the event arrives. If playback cannot start,
    // SetValue releases the button without raising another event.
    if (playToggle->GetValue())
    {
        if (!startPlaying())
            playToggle->SetValue(false);
        else
            playToggle->SetLabel("Stop");
    }
    else
    {
        // The stop sound plays; the timer stops the voice once the stream has ended.
        if (model.mixer != nullptr)
            model.mixer->requestStop();
        playToggle->SetLabel("Play");
    }
}

void PlayPanelLight::onRpmSlider(wxCommandEvent&)
{
    // The lines below use the mixer without a null check, so engineStreamReady may be true only
    // while there is one.
    if (!engineStreamReady)
        return;
    model.mixer->setUseMainGenerator(useMainGenerator());
    const int rpm = rpmSlider->GetValue();
    // At 0 or below, the mixer and currentRpm keep the last speed.
    if (rpm <= 0)
        return;
    previousRpm = currentRpm;
    currentRpm = static_cast<float>(rpm);
    model.mixer->setRpm(currentRpm);
    if (mode == 1)
    {
        // The grain is shown only while the ramp in use is also the one the load factor's sign
        // asks for.
        if (rampType == loadRampType)
            showGrainForRpm(currentRpm);
    }
    else if (mode == 2)
    {
        showActiveLoops();
    }
}

void PlayPanelLight::onRampType(wxCommandEvent&)
{
    rampTypeChosen();
}

void PlayPanelLight::rampTypeChosen()
{
    if (mode != 1)
        return;
    // Acceleration also applies when neither button is set; only Dec alone gives deceleration.
    const bool acceleration = accRadio->GetValue() || !decRadio->GetValue();
    GranularSynthesisRuntimeSettings* ramp = acceleration ? model.accSettings : model.decSettings;
    // A ramp without settings, or whose grains fail the check, stops playback. rampType is
    // assigned only afterwards, so it still names the previous ramp.
    if (ramp == nullptr || !ramp->checkGrains())
    {
        stop();
        return;
    }
    rampType = acceleration ? 0 : 1;
    // The last argument is false only when the stream is ready and the speed is not zero, that is,
    // when the ramp changes under an engine already at speed.
    initPlay(mode, rampType, ramp->rpmMin, ramp->rpmMax, !(engineStreamReady && currentRpm != 0.0f));
}

void PlayPanelLight::onLoadFactor(wxCommandEvent&)
{
    applyLoadFactor();
}

void PlayPanelLight::applyLoadFactor()
{
    const int value = loadFactorSlider->GetValue();
    // The load goes to the mixer in every mode, while the ramp choice further down applies to mode
    // 1 alone.
    if (model.mixer != nullptr)
        model.mixer->setTargetLoad(loadFromSliderValue(value));
    if (mode != 1)
        return;
    // Moving from 20 to -5 with rampType 0 gives 1 here and sets Dec; the values differ, so
    // rampTypeChosen runs. The button must be set first because rampTypeChosen reads it, and it is
    // called directly because SetValue raises no event.
    loadRampType = value < 0 ? 1 : 0;
    (loadRampType == 1 ? decRadio : accRadio)->SetValue(true);
    // Only a change of sign switches the ramp: a switch re-initialises playback
    // (start sound and all), which a move within one sign must not do.
    if (loadRampType != rampType)
        rampTypeChosen();
}

void PlayPanelLight::onAlternativeStartSound(wxCommandEvent&)
{
    if (model.mixer != nullptr)
        model.mixer->setAlternativeStartRequested(alternativeStartCheckbox->GetValue());
}

void PlayPanelLight::onFadeTimeEntry(wxFocusEvent& event)
{
    // Focus events must be passed on for the native control to finish its own handling, so this
    // comes before any return.
    event.Skip();
    // The keyboard also leaves when the frame closes: the fade value may be gone.
    if (IsBeingDeleted())
        return;
    int ms = 0;
    // Text that does not parse sets both the field and the fade time to 3000, which keeps the two
    // in agreement.
    if (!parseMilliseconds(fadeText->GetValue().utf8_string(), ms))
    {
        fadeText->SetValue("3000");
        ms = 3000;
    }
    setFadeTime(ms);
}

void PlayPanelLight::onLoudnessToggle(wxCommandEvent&)
{
    if (loudnessToggle->GetValue())
    {
        resetLoudness();
        loudnessToggle->SetLabel("Stop");
    }
    else
    {
        // Without a stream there is no metering to switch off. Nothing here clears the loudness
        // fields.
        if (streamSource != nullptr)
            streamSource->setMetering(false);
        loudnessToggle->SetLabel("Start");
    }
}

// Gives 0 while the controls do not exist yet.
int PlayPanelLight::getMinRpmText() const
{
    return minText != nullptr ? integerOfText(minText->GetValue().utf8_string()) : 0;
}

int PlayPanelLight::getMaxRpmText() const
{
    return maxText != nullptr ? integerOfText(maxText->GetValue().utf8_string()) : 0;
}

// The caller must keep the result in a variable for as long as rendering has to wait; a discarded
// lock is released at once. Without a mixer the lock owns no mutex, so it can be held the same
// way, but calling unlock on it would throw.
std::unique_lock<std::mutex> PlayPanelLight::lockRender()
{
    if (model.mixer != nullptr)
        return model.mixer->lockRender();
    return std::unique_lock<std::mutex>();
}
