/*
 * Lets the user choose and tune the two recordings, acceleration and deceleration, that granular
 * synthesis works from. The constructor stores pointers; createControls must run before anything
 * that touches a control. A chosen file is loaded into a separate settings object, exchanged with
 * the ramp's own under the render lock, and then shown through onEditRampType, which passes the
 * ramp to the frame, the views and the preview sound. m_rampType says which ramp is shown, and
 * m_fileJustLoaded tells onEditRampType that the points in the spectrum view must not be saved.
 */
#include "sonovar/panels/SettingsPanelGranular.h"

#include "base/Logger.h"
#include "sonovar/frame/TessaroFrame.h"
#include "sonovar/panels/PickerPath.h"
#include "sonovar/panels/PlayPanelLight.h"
#include "sonovar/panels/WrappedRows.h"
#include "sonovar/panels/PreprocessingPanel.h"
#include "sonovar/prompts/IUserPrompts.h"
#include "sonovar/views/BottomPanel.h"
#include "sonovar/views/CentralPanel.h"
#include "sonovar/views/FrequencyPanel.h"
#include "sonovar/views/WavePanel.h"
#include "synthesis/EngineSoundMixer.h"
#include "synthesis/GranularSynthesisSettings.h"

#include <wx/checkbox.h>
#include <wx/filepicker.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/wrapsizer.h>

#include <mutex>
#include <utility>

namespace
{
// Both pickers carry this id, so it cannot tell the ramps apart; each picker is bound to a handler
// of its own.
constexpr int kPickerId = 8100;
constexpr int kBorder = 5;
constexpr int kScrollStep = 10;
// Start value of the control and also the replacement for a negative entry.
constexpr int kDefaultWindowGrains = 3;
// Set once the control exists and used again in place of a fade of zero or less.
constexpr int kDefaultFadeSamples = 20;

// Narrow, but wide enough for three digits and the toolkit's own buttons: a
// fixed 50 pixels would cut the buttons off here.
void fitSpinWidth(wxSpinCtrl* spin)
{
    // Measures the text "500", the largest fade value, and lets the control add the room for its
    // border and buttons.
    spin->SetInitialSize(spin->GetSizeFromTextSize(spin->GetTextExtent("500").x));
}

// Holds the mixer's render loop off while the generator's settings change;
// nothing to hold outside a main frame.
std::unique_lock<std::mutex> lockRender(TessaroFrame* frame)
{
    // The caller must keep the returned lock in a named variable: the render loop is held off
    // until that variable goes out of scope.
    if (frame != nullptr && frame->getMixer() != nullptr)
        return frame->getMixer()->lockRender();
    // A lock without a mutex owns nothing and releases nothing, so callers need no separate path
    // for this case.
    return std::unique_lock<std::mutex>();
}
}

// Creates no controls yet: the pointers in m_rows cannot be used until createControls has run.
// Either settings pointer may be null; its row then accepts no file.
SettingsPanelGranular::SettingsPanelGranular(wxWindow* parent, PlayPanelLight* playPanel,
                                             GranularSynthesisSettings* accSettings,
                                             GranularSynthesisSettings* decSettings, IUserPrompts& prompts)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxHSCROLL | wxVSCROLL),
      m_playPanel(playPanel),
      m_prompts(prompts)
{
    m_frame = TessaroFrame::findFrom(parent);
    m_rows[kAcc].settings = accSettings;
    m_rows[kDec].settings = decSettings;
}

SettingsPanelGranular::~SettingsPanelGranular() = default;

// Builds the page and connects the handlers. The ramp rows are created in the order of m_rows,
// each below a separating line.
void SettingsPanelGranular::createControls()
{
    m_sizer = new wxBoxSizer(wxVERTICAL);

    wxWrapSizer* filterRow = new wxWrapSizer(wxHORIZONTAL);
    m_autoFilterGrains = new wxCheckBox(this, wxID_ANY, "Auto-Filter Grains");
    m_autoFilterGrains->SetValue(true);
    filterRow->Add(m_autoFilterGrains, 0, wxALL, kBorder);
    m_sizer->Add(filterRow, 0, wxALL, kBorder);

    m_sizer->Add(new wxStaticText(this, wxID_ANY, "Edit Ramp Type"), 0, wxALL, kBorder);
    wxWrapSizer* radioRow = new wxWrapSizer(wxHORIZONTAL);
    // wxRB_GROUP starts a group that the next button joins, so exactly one ramp is chosen and
    // reading one button is enough.
    m_accRadio = new wxRadioButton(this, wxID_ANY, "Acceleration", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_decRadio = new wxRadioButton(this, wxID_ANY, "Deceleration");
    m_accRadio->SetValue(true);
    radioRow->Add(m_accRadio, 0, wxALL, kBorder);
    radioRow->Add(m_decRadio, 0, wxALL, kBorder);
    m_sizer->Add(radioRow, 0, wxALL, kBorder);
    // Both buttons share a handler that reads the state of the buttons, not the event.
    m_accRadio->Bind(wxEVT_RADIOBUTTON, &SettingsPanelGranular::onEditRampType, this);
    m_decRadio->Bind(wxEVT_RADIOBUTTON, &SettingsPanelGranular::onEditRampType, this);

    for (RampRow& row : m_rows)
    {
        m_sizer->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, kBorder);
        createRampRow(row);
    }
    // These bindings need the controls that createRampRow has just made, so they come after the
    // loop.
    m_rows[kAcc].picker->Bind(wxEVT_FILEPICKER_CHANGED, &SettingsPanelGranular::onSelectAccRampFile, this);
    m_rows[kDec].picker->Bind(wxEVT_FILEPICKER_CHANGED, &SettingsPanelGranular::onSelectDecRampFile, this);
    for (wxSpinCtrl* spin : {m_rows[kAcc].windowGrains, m_rows[kAcc].fadeSamples})
        spin->Bind(wxEVT_SPINCTRL, &SettingsPanelGranular::onAccSpin, this);
    for (wxSpinCtrl* spin : {m_rows[kDec].windowGrains, m_rows[kDec].fadeSamples})
        spin->Bind(wxEVT_SPINCTRL, &SettingsPanelGranular::onDecSpin, this);

    SetSizer(m_sizer);
    SetScrollRate(kScrollStep, kScrollStep);
    // Wrapping rows grow taller as the page gets narrower, so the fit is tied to resizing and not
    // made once here.
    fitWrappedRowsOnResize(this);
}

// Creates one ramp's controls and stores them in the row. It binds no ramp handlers, because those
// differ between the two ramps; createControls does that.
void SettingsPanelGranular::createRampRow(RampRow& row)
{
    // On Windows this gives "wav files (*.wav)|*.wav|All files (*.*)|*.*": pairs of a shown text
    // and a pattern, separated by bars.
    const wxString wildcard = wxString::Format("%s files (*.%s)|*.%s|All files (%s)|%s", "wav", "wav", "wav",
                                               wxFileSelectorDefaultWildcardStr, wxFileSelectorDefaultWildcardStr);
    // The picker goes below its label where the two do not fit side by side.
    wxWrapSizer* fileRow = new wxWrapSizer(wxHORIZONTAL);
    fileRow->Add(new wxStaticText(this, wxID_ANY, "Ramp Audio File"), 0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
    row.picker = new wxFilePickerCtrl(this, kPickerId, wxEmptyString, "Choose a ramp audio file", wildcard,
                                      wxDefaultPosition, wxSize(400, -1));
    followPickerPath(row.picker);
    fileRow->Add(row.picker, 0, wxALL, kBorder);
    m_sizer->Add(fileRow, 0, wxALL, kBorder);

    // As wide as the page, so that the format text shows whole.
    row.info = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    row.info->SetMinSize(wxSize(300, 20));
    m_sizer->Add(row.info, 0, wxEXPAND | wxALL, kBorder);

    const long spinStyle = wxSP_ARROW_KEYS | wxTE_PROCESS_ENTER;
    wxWrapSizer* settingsRow = new wxWrapSizer(wxHORIZONTAL);
    // A label and its spin control stay together where the row wraps.
    const auto addSpin = [&](const wxString& label, wxSpinCtrl* spin) {
        wxBoxSizer* pair = new wxBoxSizer(wxHORIZONTAL);
        pair->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
        pair->Add(spin, 0, wxALL, kBorder);
        settingsRow->Add(pair, 0);
    };
    // Allows 0 to 5 grains and starts at 3.
    row.windowGrains = new wxSpinCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, spinStyle, 0,
                                      5, kDefaultWindowGrains);
    fitSpinWidth(row.windowGrains);
    addSpin("Window Grains", row.windowGrains);
    row.fadeSamples =
        new wxSpinCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, spinStyle, 1, 500, 30);
    fitSpinWidth(row.fadeSamples);
    // The control is created at 30 within 1 to 500 and then set to 20. No handler is bound yet, so
    // no settings are written.
    row.fadeSamples->SetValue(kDefaultFadeSamples);
    addSpin("Fade Samples", row.fadeSamples);
    row.disableAutoFeedback = new wxCheckBox(this, wxID_ANY, "Disable Auto-feedback");
    settingsRow->Add(row.disableAutoFeedback, 0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
    m_sizer->Add(settingsRow, 0, wxALL, kBorder);
}

// Loads the chosen file into the acceleration ramp and then makes that ramp the one shown. An
// empty path, the file already held or a failed load leaves the shown ramp as it is.
void SettingsPanelGranular::onSelectAccRampFile(wxFileDirPickerEvent&)
{
    RampRow& row = m_rows[kAcc];
    const std::string path = row.picker->GetPath().utf8_string();
    if (path.empty())
    {
        Logger::instance()->log("SettingsPanelGranular::onSelectAccRampFile: Error\n");
        return;
    }
    if (path == row.currentFile)
        return;
    // The view's points belong to the ramp shown; when another ramp's file is
    // chosen, they go to their ramp before the view switches.
    if (m_frame != nullptr && m_rampType != kAcc)
        m_frame->loadBaseFrequenciesFromSpectrumView(m_rampType);
    if (setSoundFile(path, row))
    {
        // If this ramp was already shown, the points in the view belong to the recording just
        // replaced; the flag keeps onEditRampType from writing them into the new one. If the other
        // ramp was shown, its points have been saved above.
        m_fileJustLoaded = true;
        // Setting a radio button from code sends no event, so the handler is called directly with
        // one made here.
        m_accRadio->SetValue(true);
        wxCommandEvent event(wxEVT_RADIOBUTTON, m_accRadio->GetId());
        onEditRampType(event);
        // Cleared again, so that the next click on a radio button saves the view's points as
        // usual.
        m_fileJustLoaded = false;
    }
    else
    {
        Logger::instance()->log("SettingsPanelGranular::onSelectAccRampFile: Error: %s\n", path.c_str());
    }
}

// The same steps for the deceleration ramp. A change to the order of saving, loading and switching
// has to be made in both handlers.
void SettingsPanelGranular::onSelectDecRampFile(wxFileDirPickerEvent&)
{
    RampRow& row = m_rows[kDec];
    const std::string path = row.picker->GetPath().utf8_string();
    if (path.empty())
    {
        Logger::instance()->log("SettingsPanelGranular::onSelectDecRampFile: Error\n");
        return;
    }
    if (path == row.currentFile)
        return;
    // The view's points belong to the ramp shown; when another ramp's file is
    // chosen, they go to their ramp before the view switches.
    if (m_frame != nullptr && m_rampType != kDec)
        m_frame->loadBaseFrequenciesFromSpectrumView(m_rampType);
    if (setSoundFile(path, row))
    {
        m_fileJustLoaded = true;
        m_decRadio->SetValue(true);
        wxCommandEvent event(wxEVT_RADIOBUTTON, m_decRadio->GetId());
        onEditRampType(event);
        m_fileJustLoaded = false;
    }
    else
    {
        Logger::instance()->log("SettingsPanelGranular::onSelectDecRampFile: Error\n");
    }
}

// Returns true when the row holds the file afterwards, and false without settings or when loading
// fails. Loading comes before playback is stopped, so a file that fails does not interrupt the
// sound.
bool SettingsPanelGranular::setSoundFile(const std::string& path, RampRow& row)
{
    GranularSynthesisSettings* settings = row.settings;
    if (settings == nullptr)
        return false;
    // The file is already held: nothing is loaded, but the flag is set as after a load, so the
    // caller can go on in the same way.
    if (!row.currentFile.empty() && row.currentFile == path)
    {
        m_fileJustLoaded = true;
        return true;
    }

    // The new recording is loaded beside the ramp; only once it has loaded
    // does it replace the ramp (recording, tags, grains, filter list), so a
    // file that fails leaves the ramp as the restored picker says.
    GranularSynthesisSettings loaded(settings->rampType);
    // The exchange below replaces the whole object, so values that belong to the ramp and not to
    // the recording are copied first, or the new object's own values would take their place.
    loaded.fftWindowSize = settings->fftWindowSize;
    loaded.sampleRate = settings->sampleRate;
    loaded.windowSize = settings->windowSize;
    loaded.crossfade = settings->crossfade;
    // The recording the project named, back again: the ramp is whole as the
    // project has it, as if it were opened again.
    if (!settings->missingSourceFileName.empty() && path == settings->missingSourceFileName)
    {
        // Tags and filter list describe one particular recording, so they are carried over when
        // the path matches and not for a different file.
        loaded.baseFrequencyTags = settings->baseFrequencyTags;
        loaded.filterGrains = settings->filterGrains;
    }
    if (!loaded.loadSource(path))
    {
        Logger::instance()->error("SettingsPanelGranular::setSoundFile: Error load ramp currentRampFile: %s\n",
                                  path.c_str());
        m_prompts.showMessage("Ramp file cannot be loaded.\n" + wxString::FromUTF8(loaded.lastRefusal()), "Warning",
                              wxOK | wxICON_EXCLAMATION, this);
        // The picker goes back to what the row holds: its file, or the one that did not load.
        const std::string& held = row.currentFile.empty() ? settings->missingSourceFileName : row.currentFile;
        // With a current file the picker returns to it; without one it shows the missing
        // recording's name, or nothing if that is empty too.
        setPickerPath(row.picker, wxString::FromUTF8(held));
        return false;
    }
    // The generator reads the ramp while the engine plays: playback ends
    // before the recording and grains it reads are replaced.
    if (m_playPanel != nullptr)
        m_playPanel->stopAndWait();
    {
        // The inner block keeps the lock for the exchange alone; the controls are updated after it
        // is released.
        std::unique_lock<std::mutex> lock = lockRender(m_frame);
        // The settings object stays at its address, so pointers to it remain valid. The old
        // recording is now in loaded and is freed on return, outside the lock.
        std::swap(*settings, loaded);
    }

    setPickerPath(row.picker, wxString::FromUTF8(path));
    // Takes back the red that showMissingRampFile may have set.
    row.info->SetForegroundColour(wxNullColour);
    row.info->SetValue(wxString::FromUTF8(settings->formatText));
    // Set after success only: a file that failed is not taken for the current one and can be
    // chosen again.
    row.currentFile = path;
    m_fileJustLoaded = true;
    return true;
}

// Hands over both controls of the row even though one has changed, because window and fade are
// checked and written as a pair.
void SettingsPanelGranular::onAccSpin(wxSpinEvent&)
{
    onSetRuntimeValuesAcc(m_rows[kAcc].windowGrains, m_rows[kAcc].fadeSamples);
}

void SettingsPanelGranular::onDecSpin(wxSpinEvent&)
{
    onSetRuntimeValuesAcc(m_rows[kDec].windowGrains, m_rows[kDec].fadeSamples);
}

// Serves both ramps in spite of its name: the row is found by comparing the control pointers, and
// both must belong to the same row. Values out of range are corrected in the control as well, so
// it shows what is used.
void SettingsPanelGranular::onSetRuntimeValuesAcc(wxSpinCtrl* windowControl, wxSpinCtrl* fadeControl)
{
    RampRow* row = nullptr;
    for (RampRow& candidate : m_rows)
    {
        if (candidate.windowGrains == windowControl && candidate.fadeSamples == fadeControl)
            row = &candidate;
    }
    // A spin field still being typed in commits its number as the frame closes:
    // the ramps may be gone.
    if (row == nullptr || IsBeingDeleted())
        return;

    int fade = fadeControl->GetValue();
    // The control's own range starts at 1, so this is a second guard for the generator's setting.
    if (fade <= 0)
    {
        Logger::instance()->log("SettingsPanelGranular::onSetRuntimeValuesAcc: Warning: Crossfade value invalid=%d "
                                "(must be > 0). Set to default %d\n",
                                fade, kDefaultFadeSamples);
        fade = kDefaultFadeSamples;
        fadeControl->SetValue(fade);
    }
    int window = windowControl->GetValue();
    // Zero is accepted, as in the control's range; a negative number is replaced by 3.
    if (window < 0)
    {
        Logger::instance()->log("SettingsPanelGranular::onSetRuntimeValuesAcc: Warning: Window grain value "
                                "invalid=%d (must be > 0). Set to default %d\n",
                                window, kDefaultWindowGrains);
        window = kDefaultWindowGrains;
        windowControl->SetValue(window);
    }
    if (row->settings == nullptr)
        return;
    // The granular generator reads both once per block.
    std::unique_lock<std::mutex> lock = lockRender(m_frame);
    // Both values are written under one lock, so a block cannot combine the new window with the
    // old fade.
    row->settings->windowSize = window;
    row->settings->crossfade = fade;
}

// Switches the shown ramp in a fixed order: save the old ramp's points, change m_rampType, tell
// the views, then show the new ramp. Example: with acceleration shown, a click on Deceleration
// saves the points to acceleration first; after the change of m_rampType they would go to the
// wrong ramp.
void SettingsPanelGranular::onEditRampType(wxCommandEvent&)
{
    if (m_frame != nullptr)
    {
        // m_rampType still names the ramp shown before the click.
        if (!m_fileJustLoaded)
            m_frame->loadBaseFrequenciesFromSpectrumView(m_rampType);
        m_frame->refreshModeView();
    }

    m_rampType = m_decRadio->GetValue() ? kDec : kAcc;

    if (m_frame != nullptr)
        m_frame->setRampType(m_rampType);
    // The views learn the ramp before showRamp gives the frame that ramp's settings.
    showRampTypeInViews();

    if (m_frame != nullptr)
        m_frame->showRamp(m_rows[m_rampType].settings);

    // The ramp shown becomes the preview sound.
    if (m_playPanel != nullptr)
    {
        // The running sound ends before another file is prepared as the preview.
        m_playPanel->stop();
        m_playPanel->prepareStaticSound(m_rows[m_rampType].currentFile, 0.0f);
    }
}

// Follows a ramp change made elsewhere. Radio button and views are updated; the frame's ramp, the
// preview sound and the stored points are left alone.
void SettingsPanelGranular::followRampType(int rampType)
{
    // A value other than kDec counts as acceleration, so m_rampType remains a valid index into
    // m_rows.
    m_rampType = rampType == kDec ? kDec : kAcc;
    // Set without an event: the handler would take the view's points into the ramp shown before.
    getRampRadio(m_rampType)->SetValue(true);
    showRampTypeInViews();
}

// The views keep their own copies of the ramp type, so this has to run after each change of
// m_rampType. Panels that do not exist yet are passed over.
void SettingsPanelGranular::showRampTypeInViews()
{
    if (m_centralPanel != nullptr)
        m_centralPanel->m_spectrumView->m_rampType = m_rampType;
    if (m_frame != nullptr && m_frame->getPreprocessingPanel() != nullptr)
        m_frame->getPreprocessingPanel()->m_rampType = m_rampType;
    if (m_frame != nullptr && m_frame->getBottomPanel() != nullptr)
    {
        BottomPanel* grainViews = m_frame->getBottomPanel();
        if (grainViews->m_grainWaveView != nullptr)
            grainViews->m_grainWaveView->m_rampType = m_rampType;
        if (grainViews->m_grainSpectrumView != nullptr)
            grainViews->m_grainSpectrumView->m_rampType = m_rampType;
    }
}

// Clears the grains and their limits of the shown ramp, then the file display of both rows. The
// views are cleared even when there are no settings.
void SettingsPanelGranular::resetGranular()
{
    // The type is checked before it is used as an index; an unknown one is treated like missing
    // settings.
    GranularSynthesisSettings* settings =
        m_rampType == kAcc || m_rampType == kDec ? m_rows[m_rampType].settings : nullptr;
    if (settings == nullptr)
    {
        Logger::instance()->log("SettingsPanelGranular::resetGranular getGranularSettings(m_rampType) NULL\n");
    }
    else
    {
        // The generator may be reading the grains, so they are cleared under the lock, which is
        // released before the views are redrawn.
        std::unique_lock<std::mutex> lock = lockRender(m_frame);
        settings->grains.clear();
        settings->rpmMin = 0.0f;
        settings->rpmMax = 0.0f;
        settings->grainLengthMin = 0;
        settings->grainLengthMax = 0;
    }
    if (m_centralPanel != nullptr)
    {
        m_centralPanel->clearViews();
        // Set before Refresh, so that the repaint it asks for finds the flag.
        m_centralPanel->m_waveView->m_fullRedraw = true;
        m_centralPanel->m_waveView->Refresh();
        m_centralPanel->m_spectrumView->Refresh();
    }
    for (RampRow& row : m_rows)
    {
        row.info->Clear();
        row.info->SetForegroundColour(wxNullColour);
        // Without this, choosing the same file again would be taken for no change and would load
        // nothing.
        row.currentFile.clear();
        setPickerPath(row.picker, wxEmptyString);
    }
}

// Shows a file for a ramp without loading it. Returns false for an unknown ramp type and true
// otherwise, also when the row already shows that file and nothing is written.
bool SettingsPanelGranular::showRampFile(int rampType, const std::string& path, const std::string& formatText)
{
    if (rampType != kAcc && rampType != kDec)
        return false;
    RampRow& row = m_rows[rampType];
    if (!row.currentFile.empty() && row.currentFile == path)
        return true;
    row.currentFile = path;
    row.info->Clear();
    // The row may have shown a missing file before, whose red text colour must not stay.
    row.info->SetForegroundColour(wxNullColour);
    setPickerPath(row.picker, wxString::FromUTF8(path));
    row.info->SetValue(wxString::FromUTF8(formatText));
    return true;
}

// Shows the path in the picker and the reason in the info field; an unknown ramp type is ignored.
// The ramp's settings are not changed here.
void SettingsPanelGranular::showMissingRampFile(int rampType, const std::string& path, const std::string& reason)
{
    if (rampType != kAcc && rampType != kDec)
        return;
    RampRow& row = m_rows[rampType];
    // No current file: choosing this one loads it.
    row.currentFile.clear();
    setPickerPath(row.picker, wxString::FromUTF8(path));
    // The red stays until a file is loaded or shown in this row, or resetGranular clears it.
    row.info->SetForegroundColour(wxColour(190, 30, 30));
    row.info->SetValue(wxString::FromUTF8("Not loaded: " + path + ": " + reason));
}
