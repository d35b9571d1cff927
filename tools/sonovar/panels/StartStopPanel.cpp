/*
 * Builds three similar groups of widgets and ties each to a record that the caller supplies. The
 * file, volume and fade-shape handlers pick a section and hand it to a shared method, while the
 * text fields share one handler that tells them apart by window id. Fade and RPM setters first fit
 * the number to the sound or the engine's range, then give field and record the same value. A
 * picked file is loaded into a temporary record, and its sound moves into the real one only after
 * playback has stopped. The methods that show a loaded project's sounds fill widgets and leave the
 * records alone.
 */
#include "sonovar/panels/StartStopPanel.h"

#include "audio/AudioFileInfo.h"
#include "base/Logger.h"
#include "sonovar/panels/NumberText.h"
#include "sonovar/panels/PlayPanelLight.h"
#include "sonovar/panels/PlaybackValues.h"
#include "sonovar/panels/StaticSoundValues.h"
#include "sonovar/panels/WrappedRows.h"
#include "sonovar/panels/logic/RecordingFileTip.h"
#include "sonovar/prompts/IUserPrompts.h"
#include "synthesis/RecordingLoader.h"
#include "synthesis/StaticSoundSettings.h"

#include <wx/checkbox.h>
#include <wx/filepicker.h>
#include <wx/font.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/wrapsizer.h>

#include <mutex>
#include <utility>

namespace
{
constexpr int kBorder = 5;
constexpr int kScrollStep = 10;
constexpr int kMinFileWidth = 150;

// onTextEntry() switches on the ids of the text fields, so these must differ from one another.
// createSection() also compares with kStopFadeId to choose the default fade text.
constexpr int kStartPickerId = 12499;
constexpr int kStopPickerId = 12500;
constexpr int kStartAlternativePickerId = 12504;
constexpr int kStopFadeId = 12501;
constexpr int kStartFadeId = 12502;
constexpr int kStartRpmId = 12503;
constexpr int kStartAlternativeFadeId = 12505;
constexpr int kStartAlternativeRpmId = 12506;

wxString decimal(long value)
{
    return wxString::Format("%ld", value);
}

std::string textOf(const wxTextCtrl* text)
{
    return text->GetValue().utf8_string();
}
}

StartStopPanel::StartStopPanel(wxWindow* parent, PlayPanelLight* playPanel, StaticSoundSettings* startSound,
                               StaticSoundSettings* startAlternativeSound, StaticSoundSettings* stopSound,
                               IUserPrompts& prompts)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxHSCROLL | wxVSCROLL),
      m_playPanel(playPanel),
      m_prompts(prompts)
{
    // The handlers use section.record without a null check, so all three pointers must be valid
    // for as long as events can arrive.
    m_sections[kStart].record = startSound;
    m_sections[kStartAlternative].record = startAlternativeSound;
    m_sections[kStop].record = stopSound;

    m_sizer = new wxBoxSizer(wxVERTICAL);
    createSection(m_sections[kStart], "Start", kStartPickerId, kStartFadeId, kStartRpmId);
    createSection(m_sections[kStartAlternative], "Start (alternative)", kStartAlternativePickerId,
                  kStartAlternativeFadeId, kStartAlternativeRpmId);
    // wxID_NONE makes createSection() leave out the RPM field. rpmText then stays null in this
    // section, which is why code shared by all sections tests it before use.
    createSection(m_sections[kStop], "Stop", kStopPickerId, kStopFadeId, wxID_NONE);

    m_sections[kStart].fadeText->SetToolTip(
        "Time (startSoundDurationMs-<timeMs>) when to blend the engine sound with the start sound.");
    m_sections[kStart].rpmText->SetToolTip("RPM engine to use to fade with the start sound.");

    m_sections[kStart].filePicker->Bind(wxEVT_FILEPICKER_CHANGED, &StartStopPanel::onSelectStartFile, this);
    m_sections[kStartAlternative].filePicker->Bind(wxEVT_FILEPICKER_CHANGED,
                                                   &StartStopPanel::onSelectStartAlternativeFile, this);
    m_sections[kStop].filePicker->Bind(wxEVT_FILEPICKER_CHANGED, &StartStopPanel::onSelectStopFile, this);
    // wxEVT_SLIDER also arrives while the thumb is being dragged, so the gain follows the movement
    // and setVolume() can run many times in a row.
    m_sections[kStart].volumeSlider->Bind(wxEVT_SLIDER, &StartStopPanel::onStartVolume, this);
    m_sections[kStartAlternative].volumeSlider->Bind(wxEVT_SLIDER, &StartStopPanel::onStartAlternativeVolume, this);
    m_sections[kStop].volumeSlider->Bind(wxEVT_SLIDER, &StartStopPanel::onStopVolume, this);
    m_sections[kStart].equalPowerCheckbox->Bind(wxEVT_CHECKBOX, &StartStopPanel::onStartEqualPower, this);
    m_sections[kStartAlternative].equalPowerCheckbox->Bind(wxEVT_CHECKBOX,
                                                           &StartStopPanel::onStartAlternativeEqualPower, this);
    m_sections[kStop].equalPowerCheckbox->Bind(wxEVT_CHECKBOX, &StartStopPanel::onStopEqualPower, this);
    // A field is evaluated when it loses focus, not at each key. Otherwise the 1 typed on the way
    // to 1500 would already be checked against the RPM range and replaced.
    for (Section& section : m_sections)
    {
        section.fadeText->Bind(wxEVT_KILL_FOCUS, &StartStopPanel::onTextEntry, this);
        if (section.rpmText != nullptr)
            section.rpmText->Bind(wxEVT_KILL_FOCUS, &StartStopPanel::onTextEntry, this);
    }

    SetSizer(m_sizer);
    SetScrollRate(kScrollStep, kScrollStep);
    // FitInside() takes the scrollable size from the sizer, so the sizer must be set and filled
    // before this call.
    FitInside();
    relayoutWrappedRowsOnResize(this);
}

StartStopPanel::~StartStopPanel() = default;

// The widgets are children of the panel, which destroys them, so Section holds plain pointers that
// must not be deleted. The order of creation also sets the default Tab order.
void StartStopPanel::createSection(Section& section, const wxString& title, int pickerId, int fadeId, int rpmId)
{
    wxStaticText* label = new wxStaticText(this, wxID_ANY, title);
    label->SetFont(label->GetFont().Bold());
    m_sizer->Add(label, 0, wxLEFT | wxRIGHT | wxTOP, 2 * kBorder);

    // The file and its description take the page's width, down to a narrow
    // minimum; the values below wrap onto further lines in a narrow page.
    const wxString wildcard = wxString::Format("%s files (*.%s)|*.%s|All files (%s)|%s", "wav", "wav", "wav",
                                               wxFileSelectorDefaultWildcardStr, wxFileSelectorDefaultWildcardStr);
    section.filePicker = new wxFilePickerCtrl(this, pickerId, wxEmptyString, "Audio File", wildcard,
                                              wxDefaultPosition, wxSize(300, -1), wxFLP_DEFAULT_STYLE);
    section.filePicker->SetToolTip(kRecordingFileTooltip);
    section.filePicker->SetMinSize(wxSize(kMinFileWidth, -1));
    m_sizer->Add(section.filePicker, 0, wxEXPAND | wxALL, kBorder);
    section.infoText = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(300, -1),
                                      wxTE_READONLY);
    section.infoText->SetMinSize(wxSize(kMinFileWidth, -1));
    m_sizer->Add(section.infoText, 0, wxEXPAND | wxALL, kBorder);

    wxWrapSizer* valueRow = new wxWrapSizer(wxHORIZONTAL);
    // A label and its control stay together when the row wraps.
    const auto addField = [&](const wxString& text, long labelStyle, wxWindow* field) {
        wxBoxSizer* pair = new wxBoxSizer(wxHORIZONTAL);
        pair->Add(new wxStaticText(this, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, labelStyle), 0,
                  wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
        pair->Add(field, 0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
        valueRow->Add(pair, 0, wxALIGN_CENTER_VERTICAL);
    };
    // The same defaults stand in reset() and as fallbacks in onTextEntry(), so change them
    // together. Setting the text here does not write the record's fadeMs.
    section.fadeText = new wxTextCtrl(this, fadeId, fadeId == kStopFadeId ? "300" : "100", wxDefaultPosition,
                                      wxSize(50, -1), wxTE_PROCESS_ENTER);
    addField("Fade (ms)", 0, section.fadeText);
    if (rpmId != wxID_NONE)
    {
        section.rpmText = new wxTextCtrl(this, rpmId, "0", wxDefaultPosition, wxSize(50, -1), wxTE_PROCESS_ENTER);
        addField("RPM", 0, section.rpmText);
    }
    // The range of -15 to 15 dB gives gains from about 0.18 to 5.62 in gainOfSliderDb(); the
    // initial 0 stands for a gain of 1.
    section.volumeSlider = new wxSlider(this, wxID_ANY, 0, -15, 15, wxDefaultPosition, wxSize(70, -1),
                                        wxSL_HORIZONTAL | wxSL_VALUE_LABEL);
    addField("Volume (dB)", wxALIGN_RIGHT, section.volumeSlider);
    section.equalPowerCheckbox = new wxCheckBox(this, wxID_ANY, "Use Equal Power Fade");
    valueRow->Add(section.equalPowerCheckbox, 0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
    m_sizer->Add(valueRow, 0, wxEXPAND);
}

bool StartStopPanel::describeSoundFile(const StaticSoundSettings& record, std::string& text)
{
    AudioFileInfo info;
    const bool loaded = loadAnalysisAudio(record.name.c_str(), info);
    // The text is made while info still holds the file's data, and on failure the caller's string
    // is left untouched.
    if (loaded)
        text = describeAudioFormat(info);
    // Runs after a failed load as well, so both outcomes pass through the same release.
    info.release();
    if (!loaded)
        Logger::instance()->error("Error: StaticSoundSettings:: Cannot read file '%s'\n", record.name.c_str());
    return loaded;
}

// Changes widgets only. False covers two cases: a record without a file empties the section, while
// a file that cannot be read leaves the path and description shown before.
bool StartStopPanel::showSound(Section& section, const StaticSoundSettings& record)
{
    if (record.name.empty())
    {
        section.filePicker->SetPath(wxEmptyString);
        section.infoText->Clear();
        return false;
    }
    std::string description;
    if (!describeSoundFile(record, description))
        return false;
    section.filePicker->SetPath(wxString::FromUTF8(record.name));
    section.infoText->SetValue(wxString::FromUTF8(description));
    return true;
}

bool StartStopPanel::setStartSound(const StaticSoundSettings& record)
{
    return showSound(m_sections[kStart], record);
}

bool StartStopPanel::setStartAlternativeSound(const StaticSoundSettings& record)
{
    return showSound(m_sections[kStartAlternative], record);
}

bool StartStopPanel::setStopSound(const StaticSoundSettings& record)
{
    return showSound(m_sections[kStop], record);
}

// A fade may not last longer than its sound. With 3000 samples, 100 ms would need 4410, so the
// time becomes 3000 * 0.022675736, cut to 68 ms. Without a file the time is taken as given. On a
// project load, the record therefore needs its name and numSamples before the fade is set.
void StartStopPanel::setFade(Section& section, uint32_t ms)
{
    StaticSoundSettings& record = *section.record;
    ms = fadeFittedToSound(ms, !record.name.empty(), record.numSamples);
    // The field is rewritten only if it reads as another number, so text that already matches
    // stays as typed.
    if (integerOfText(textOf(section.fadeText)) != static_cast<int>(ms))
        section.fadeText->SetValue(decimal(static_cast<long>(ms)));
    record.fadeMs = static_cast<int>(ms);
}

void StartStopPanel::setStartFade(uint32_t ms)
{
    setFade(m_sections[kStart], ms);
}

void StartStopPanel::setStartAlternativeFade(uint32_t ms)
{
    setFade(m_sections[kStartAlternative], ms);
}

void StartStopPanel::setStopFade(uint32_t ms)
{
    setFade(m_sections[kStop], ms);
}

// An RPM outside the range becomes the minimum, whichever end it missed: with a range of 800 to
// 6000, both 500 and 7000 give 800. Without a play panel both bounds are 0, which turns the check
// off, and the number is stored unchanged.
void StartStopPanel::onSetRpmStart(int32_t rpm)
{
    Section& section = m_sections[kStart];
    const int32_t min = m_playPanel != nullptr ? m_playPanel->getMinRpmText() : 0;
    const int32_t max = m_playPanel != nullptr ? m_playPanel->getMaxRpmText() : 0;
    bool outOfRange = false;
    const int32_t taken = startRpmInRange(rpm, min, max, outOfRange);
    if (outOfRange)
        Logger::instance()->error("Error: onSetRpmStart: RPM=%d not in valid range [%d-%d]. Set to RPM to %d.\n", rpm,
                                  min, max, min);
    if (integerOfText(textOf(section.rpmText)) != taken)
        section.rpmText->SetValue(decimal(taken));
    section.record->rpm = taken;
}

// Follows the same steps as onSetRpmStart() on its own section and record, so the two start RPMs
// can differ. The range rule itself sits in startRpmInRange(), which both use.
void StartStopPanel::onSetRpmStartAlternative(int32_t rpm)
{
    Section& section = m_sections[kStartAlternative];
    const int32_t min = m_playPanel != nullptr ? m_playPanel->getMinRpmText() : 0;
    const int32_t max = m_playPanel != nullptr ? m_playPanel->getMaxRpmText() : 0;
    bool outOfRange = false;
    const int32_t taken = startRpmInRange(rpm, min, max, outOfRange);
    if (outOfRange)
        Logger::instance()->error(
            "onSetRpmStart alternative: Error: RPM=%d not in valid range [%d-%d]. Set to RPM Min.\n", rpm, min, max);
    if (integerOfText(textOf(section.rpmText)) != taken)
        section.rpmText->SetValue(decimal(taken));
    section.record->rpm = taken;
}

// Callers free or replace sample data as soon as this returns, so playback must have ended by
// then, not merely been asked to end.
void StartStopPanel::stopPlayback()
{
    if (m_playPanel != nullptr)
        m_playPanel->stopAndWait();
}

// Resets only what belongs to the sound. Fade time, RPM, gain and fade shape stay, so emptying the
// picker does not lose these settings. Stop playback before calling, since resetting oggData and
// pcmData can free samples.
void StartStopPanel::clearSound(Section& section)
{
    StaticSoundSettings& record = *section.record;
    record.name.clear();
    record.oggData.reset();
    record.pcmData.reset();
    record.format = 0;
    record.bytes = 0;
    record.numSamples = 0;
}

void StartStopPanel::soundPicked(Section& section)
{
    const std::string path = section.filePicker->GetPath().utf8_string();
    // An empty path means that the picker was cleared, which removes the sound instead of counting
    // as a failed load.
    if (path.empty())
    {
        stopPlayback();
        section.filePicker->SetPath(wxEmptyString);
        section.infoText->Clear();
        clearSound(section);
        return;
    }

    // Loaded beside the record first: a file that cannot be read leaves the
    // record, and playback, as they are.
    StaticSoundSettings loaded(section.record->isStop, section.record->isAlternative);
    std::string description;
    if (!loaded.readSoundFile(path, &description))
    {
        // The picker shows the sound that stays.
        section.filePicker->SetPath(wxString::FromUTF8(section.record->name));
        m_prompts.showMessage("Error: The sound cannot be used.\n" + wxString::FromUTF8(loaded.lastRefusal()),
                              "Warning", wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    // The mixer's players read the record's sound while the engine plays.
    stopPlayback();
    // The fields are taken over one by one because loaded knows nothing of the user's fade time,
    // RPM, gain and fade shape; assigning the whole record would overwrite them. Moving hands over
    // the sample data without copying it.
    StaticSoundSettings& record = *section.record;
    record.name = std::move(loaded.name);
    record.oggData = std::move(loaded.oggData);
    record.pcmData = std::move(loaded.pcmData);
    record.format = loaded.format;
    record.bytes = loaded.bytes;
    record.numSamples = loaded.numSamples;
    section.infoText->SetValue(wxString::FromUTF8(description));

    // A start RPM of 0 counts as not chosen and is filled with the lowest engine RPM, such as 800
    // for a range that begins there. An RPM entered earlier is kept. If the minimum is 0 as well,
    // there is nothing useful to fill in.
    if (section.rpmText != nullptr && integerOfText(textOf(section.rpmText)) == 0 && m_playPanel != nullptr &&
        m_playPanel->getMinRpmText() != 0)
    {
        // The stop section has no RPM field and does not get this far, so a section other than
        // kStart must be the alternative start. Comparing addresses works because callers pass
        // elements of m_sections itself, not copies.
        if (&section == &m_sections[kStart])
            onSetRpmStart(m_playPanel->getMinRpmText());
        else
            onSetRpmStartAlternative(m_playPanel->getMinRpmText());
    }
}

void StartStopPanel::onSelectStartFile(wxFileDirPickerEvent&)
{
    soundPicked(m_sections[kStart]);
}

void StartStopPanel::onSelectStartAlternativeFile(wxFileDirPickerEvent&)
{
    soundPicked(m_sections[kStartAlternative]);
}

void StartStopPanel::onSelectStopFile(wxFileDirPickerEvent&)
{
    soundPicked(m_sections[kStop]);
}

void StartStopPanel::setVolume(Section& section)
{
    // 6 dB gives a gain of about 2 and -6 dB about 0.5. The conversion is done before locking, so
    // rendering is held up only for the assignment.
    const float gain = gainOfSliderDb(section.volumeSlider->GetValue());
    // The player scales every sample it reads by the gain.
    std::unique_lock<std::mutex> lock;
    // The lock is moved into the outer variable so that it lasts until the method returns. Without
    // a play panel it stays empty and the gain is written without locking.
    if (m_playPanel != nullptr)
        lock = m_playPanel->lockRender();
    section.record->gain = gain;
}

void StartStopPanel::setEqualPower(Section& section)
{
    // The check box is read before the lock is taken, which keeps widget calls out of the time in
    // which rendering has to wait.
    const bool value = section.equalPowerCheckbox->GetValue();
    // The crossfade reads it per sample.
    std::unique_lock<std::mutex> lock;
    if (m_playPanel != nullptr)
        lock = m_playPanel->lockRender();
    section.record->useEqualPowerFade = value;
}

void StartStopPanel::onStartVolume(wxCommandEvent&)
{
    setVolume(m_sections[kStart]);
}

void StartStopPanel::onStartAlternativeVolume(wxCommandEvent&)
{
    setVolume(m_sections[kStartAlternative]);
}

void StartStopPanel::onStopVolume(wxCommandEvent&)
{
    setVolume(m_sections[kStop]);
}

void StartStopPanel::onStartEqualPower(wxCommandEvent&)
{
    setEqualPower(m_sections[kStart]);
}

void StartStopPanel::onStartAlternativeEqualPower(wxCommandEvent&)
{
    setEqualPower(m_sections[kStartAlternative]);
}

void StartStopPanel::onStopEqualPower(wxCommandEvent&)
{
    setEqualPower(m_sections[kStop]);
}

void StartStopPanel::onTextEntry(wxFocusEvent& event)
{
    // Native controls need the focus event for their own handling, so it is passed on before any
    // of the early returns.
    event.Skip();
    // The keyboard also leaves when the frame closes: the settings may be gone.
    if (IsBeingDeleted())
        return;
    // One handler serves all the number fields; the event's sender tells which one was left.
    wxTextCtrl* text = dynamic_cast<wxTextCtrl*>(event.GetEventObject());
    if (text == nullptr)
        return;
    const std::string value = textOf(text);
    // Fades are times: a negative or oversized number counts as no number, so
    // that it cannot wrap into the unsigned setters.
    const auto fadeOf = [&](const char* fallback) {
        int ms = 0;
        if (parseMilliseconds(value, ms))
            return static_cast<uint32_t>(ms);
        // Text that parseMilliseconds() turns down is replaced in the field too, so that field and
        // record agree: a rejected stop fade shows 300 and passes 300 on. The setter may still
        // shorten this for a brief sound.
        text->SetValue(fallback);
        return static_cast<uint32_t>(integerOfText(fallback));
    };
    // Text that is not an integer becomes 0, the value for a start RPM not yet set, and the field
    // shows it. Range checking is left to the setters that receive the result.
    const auto rpmOf = [&]() {
        if (isInteger(value))
            return integerOfText(value);
        text->SetValue("0");
        return 0;
    };
    switch (text->GetId())
    {
    case kStopFadeId:
        setStopFade(fadeOf("300"));
        break;
    case kStartFadeId:
        setStartFade(fadeOf("100"));
        break;
    case kStartRpmId:
        onSetRpmStart(rpmOf());
        break;
    case kStartAlternativeFadeId:
        setStartAlternativeFade(fadeOf("100"));
        break;
    case kStartAlternativeRpmId:
        onSetRpmStartAlternative(rpmOf());
        break;
    default:
        break;
    }
}

void StartStopPanel::reset()
{
    // Must come before the loop, since clearSound() drops sample data that a player could still be
    // reading.
    stopPlayback();
    for (Section& section : m_sections)
    {
        section.filePicker->SetPath(wxEmptyString);
        section.fadeText->SetValue(&section == &m_sections[kStop] ? "300" : "100");
        if (section.rpmText != nullptr)
            section.rpmText->SetValue("0");
        section.infoText->Clear();
        clearSound(section);
    }
    // The records hold what the sections show: a save writes what the designer saw.
    for (Section& section : m_sections)
    {
        // Takes the number back from the text just set, so the default is not written a second
        // time here. setFade() is not needed, because no section has a sound left to fit the time
        // to.
        section.record->fadeMs = integerOfText(textOf(section.fadeText));
        if (section.rpmText != nullptr)
            section.record->rpm = 0;
    }
}
