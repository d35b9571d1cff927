// The "Start/Stop" page of the main frame, its edits reaching the frame's
// static sound records, and a pick while the engine plays.

#include "PlaybackRig.h"

#include "sonovar/panels/StartStopPanel.h"
#include "support/CapturedLog.h"
#include "support/TestSupport.h"
#include "synthesis/RecordingLoader.h"
#include "synthesis/SonovarToolStreamSource.h"
#include "synthesis/SteadyLoopSettings.h"

#include <wx/checkbox.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace
{
using Section = StartStopPanel::Section;

// Each test works the page's controls as a user would and then compares two places: what the
// control shows and what the frame's record holds. The helpers below send the wx events
// themselves, because a value set from code does not count as a click or a loss of focus.
class StartStopPanelTest : public PlaybackTest
{
protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        // An ASSERT that fails in the base SetUp returns only from that function. Without this
        // check the frame would be opened on a rig that is not complete.
        if (HasFatalFailure())
            return;
        openFrame();
        // The page exists only once the frame is open, so this has to come after openFrame(). The
        // fixture borrows the pointer and never deletes it.
        page = frame->getStartStopPanel();
    }

    // The index is one of kStart, kStartAlternative and kStop. The Section bundles the controls
    // with a pointer to the record they edit, so a test can check both through it.
    Section& section(int index) { return page->getSection(index); }

    // A 16-bit mono WAV of a constant value.
    std::string writeSound(const std::string& name, uint32_t samples, int16_t value = kStopValue)
    {
        // At 44100 Hz in mono the sample count gives the duration directly: 4410 samples last 100
        // ms, 22050 last 500 ms. Tests pick their counts by this when a fade has to fit or not
        // fit.
        const std::string path = folders->file(name);
        writeFileBytes(path, pcm16Wav(std::vector<int16_t>(samples, value), 1, 44100));
        return path;
    }

    // Text typed, then the keyboard goes elsewhere.
    void type(wxTextCtrl* text, const wxString& value)
    {
        // Setting the text does not move the focus, and the page checks a typed value when the
        // field loses it. ProcessEvent runs the handlers before it returns, so the caller can look
        // at the record on its next line.
        text->SetValue(value);
        wxFocusEvent event(wxEVT_KILL_FOCUS, text->GetId());
        event.SetEventObject(text);
        text->GetEventHandler()->ProcessEvent(event);
    }

    void tick(wxCheckBox* box, bool value)
    {
        // wxCheckBox::SetValue sends no event, hence the one built by hand. The value goes into
        // both the box and the event, so a handler may read either.
        box->SetValue(value);
        wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
        event.SetEventObject(box);
        event.SetInt(value ? 1 : 0);
        box->GetEventHandler()->ProcessEvent(event);
    }

    // Null until SetUp has opened the frame.
    StartStopPanel* page = nullptr;
};
}

TEST_F(StartStopPanelTest, ANewPageShowsItsDefaults)
{
    EXPECT_EQ(page->GetName(), "start_stop_panel");
    // One row for each section; an rpmId of 0 marks the section that has no RPM field.
    const struct
    {
        int index;
        int pickerId;
        int fadeId;
        int rpmId;
        const char* fade;
    } sections[] = {
        {StartStopPanel::kStart, 12499, 12502, 12503, "100"},
        {StartStopPanel::kStartAlternative, 12504, 12505, 12506, "100"},
        {StartStopPanel::kStop, 12500, 12501, 0, "300"},
    };
    for (const auto& s : sections)
    {
        Section& sec = section(s.index);
        EXPECT_EQ(sec.filePicker->GetId(), s.pickerId);
        EXPECT_EQ(sec.filePicker->GetPath(), "");
        // The two limits in the text agree: 524287 samples / 44100 Hz = 11.89 s.
        EXPECT_EQ(sec.filePicker->GetPickerCtrl()->GetToolTipText(),
                  "Sound file format supported: WAV 16bit mono, OGG mono @44.1kHz, maximum duration of 11.89 s "
                  "(524287 samples).");
        EXPECT_EQ(sec.fadeText->GetId(), s.fadeId);
        EXPECT_EQ(sec.fadeText->GetValue(), s.fade);
        if (s.rpmId != 0)
        {
            // ASSERT rather than EXPECT, since the next lines dereference the pointer.
            ASSERT_NE(sec.rpmText, nullptr);
            EXPECT_EQ(sec.rpmText->GetId(), s.rpmId);
            EXPECT_EQ(sec.rpmText->GetValue(), "0");
        }
        else
        {
            EXPECT_EQ(sec.rpmText, nullptr) << "the stop sound has no RPM";
        }
        // The slider counts whole decibels, and its resting place 0 leaves the sound's level
        // unchanged.
        EXPECT_EQ(sec.volumeSlider->GetMin(), -15);
        EXPECT_EQ(sec.volumeSlider->GetMax(), 15);
        EXPECT_EQ(sec.volumeSlider->GetValue(), 0);
        EXPECT_EQ(sec.equalPowerCheckbox->GetLabel(), "Use Equal Power Fade");
        EXPECT_FALSE(sec.equalPowerCheckbox->GetValue());
        EXPECT_FALSE(sec.infoText->IsEditable());
    }
    EXPECT_EQ(section(StartStopPanel::kStart).fadeText->GetToolTipText(),
              "Time (startSoundDurationMs-<timeMs>) when to blend the engine sound with the start sound.");
    EXPECT_EQ(section(StartStopPanel::kStart).rpmText->GetToolTipText(),
              "RPM engine to use to fade with the start sound.");
    // The field showing 300 does not prove that the record holds it, so the record is checked as
    // well.
    EXPECT_EQ(frame->getStopSound()->fadeMs, 300) << "the reset at start gives the stop sound its fade";
}

TEST_F(StartStopPanelTest, APickedFileBecomesTheSoundAndAStartSoundTakesThePlayRangesMinimum)
{
    // The range must be set before the pick: at that moment an RPM that still reads 0 is replaced
    // by the minimum, here 800.
    panel->setRpmRange(800.0f, 800, 6000, true);
    const std::string path = writeSound("start.wav", 22050, kStartValue);
    pickFile(section(StartStopPanel::kStart).filePicker, path);

    const StaticSoundSettings& start = *frame->getStartSound();
    EXPECT_EQ(start.name, path);
    EXPECT_EQ(start.numSamples, 22050u);
    EXPECT_EQ(start.format, 0);
    // The file holds one constant value, so any index would do; a match shows that 16-bit samples
    // reach the record unscaled.
    EXPECT_EQ(start.pcmData[100], kStartValue);
    std::string description;
    // The expected text comes from the page's own describing function, which leaves its wording
    // free to change. The later check that it is not empty keeps two empty texts from passing as a
    // match.
    ASSERT_TRUE(StartStopPanel::describeSoundFile(start, description));
    EXPECT_EQ(section(StartStopPanel::kStart).infoText->GetValue(), wxString::FromUTF8(description));
    EXPECT_NE(description, "");
    EXPECT_EQ(section(StartStopPanel::kStart).rpmText->GetValue(), "800");
    EXPECT_EQ(start.rpm, 800);

    // An RPM already set stays.
    type(section(StartStopPanel::kStartAlternative).rpmText, "2500");
    // 2500 lies within 800 to 6000, so typing it changes nothing else, and the pick then finds an
    // RPM other than 0 and leaves it alone.
    pickFile(section(StartStopPanel::kStartAlternative).filePicker, path);
    EXPECT_EQ(frame->getStartAlternativeSound()->name, path);
    EXPECT_EQ(section(StartStopPanel::kStartAlternative).rpmText->GetValue(), "2500");
    EXPECT_EQ(frame->getStartAlternativeSound()->rpm, 2500);
    EXPECT_EQ(frame->getStopSound()->name, "") << "each section its own record";
}

TEST_F(StartStopPanelTest, AFileThatCannotBeReadLeavesTheSoundAsItWas)
{
    const std::string good = writeSound("stop.wav", 4410);
    Section& stop = section(StartStopPanel::kStop);
    // A good sound goes in first, so that the failed picks have a name, a length and an info text
    // they could spoil.
    pickFile(stop.filePicker, good);
    const wxString info = stop.infoText->GetValue();
    const std::string broken = folders->file("broken.wav");
    writeFileBytes(broken, "RIFF, but not really");

    CapturedLog log;
    // The answer to the message box is arranged before the pick, because the box comes up while
    // pickFile is still running.
    prompts.acknowledgeMessage();
    pickFile(stop.filePicker, broken);
    EXPECT_NE(log.errors.find("Error: StaticSoundSettings:: Cannot read file '" + broken + "'\n"), std::string::npos)
        << log.errors;
    EXPECT_EQ(frame->getStopSound()->name, good);
    EXPECT_EQ(frame->getStopSound()->numSamples, 4410u);
    EXPECT_EQ(stop.infoText->GetValue(), info);
    EXPECT_EQ(stop.filePicker->GetPath().utf8_string(), good) << "the picker shows the sound that stays";

    // The box says why, in words.
    const std::string stereo = folders->file("stereo.wav");
    // 8820 values over two channels make 4410 frames at the accepted rate and depth, so the second
    // channel is the one reason to refuse this file.
    writeFileBytes(stereo, pcm16Wav(std::vector<int16_t>(8820), 2, 44100));
    prompts.acknowledgeMessage();
    pickFile(stop.filePicker, stereo);
    // Two failed picks give two boxes and the good one gave none. The count is asserted because
    // the entries are indexed next.
    ASSERT_EQ(prompts.records().size(), 2u);
    EXPECT_EQ(prompts.records()[0].text.utf8_string(),
              "Error: The sound cannot be used.\n" + broken + ": not a readable WAV or Ogg Vorbis file");
    EXPECT_EQ(prompts.records()[1].text.utf8_string(), "Error: The sound cannot be used.\n" + stereo + ": stereo");
    EXPECT_EQ(frame->getStopSound()->name, good);
}

TEST_F(StartStopPanelTest, AnEmptyChoiceRemovesTheSound)
{
    Section& start = section(StartStopPanel::kStart);
    pickFile(start.filePicker, writeSound("start.wav", 4410));
    // An empty path means removal, not a file that failed to read, so no message box is expected
    // here.
    pickFile(start.filePicker, "");
    const StaticSoundSettings& record = *frame->getStartSound();
    EXPECT_EQ(record.name, "");
    // Both buffers and both sizes are checked: a count left behind beside a null buffer would send
    // a reader past its end.
    EXPECT_EQ(record.pcmData, nullptr);
    EXPECT_EQ(record.oggData, nullptr);
    EXPECT_EQ(record.numSamples, 0u);
    EXPECT_EQ(record.bytes, 0u);
    EXPECT_EQ(record.format, 0);
    EXPECT_EQ(start.infoText->GetValue(), "");
    EXPECT_EQ(start.filePicker->GetPath(), "");
}

TEST_F(StartStopPanelTest, AFadeLongerThanItsSoundIsCutToTheSoundsDuration)
{
    pickFile(section(StartStopPanel::kStop).filePicker, writeSound("stop.wav", 88200));
    // 88200 samples last 2000 ms, but the limit is computed in single precision and truncated,
    // which gives 1999. The field and the record must agree on that figure.
    type(section(StartStopPanel::kStop).fadeText, "5000");
    EXPECT_EQ(section(StartStopPanel::kStop).fadeText->GetValue(), "1999");
    EXPECT_EQ(frame->getStopSound()->fadeMs, 1999);
    // The fades of the other two sections are not touched by the cut.
    EXPECT_EQ(section(StartStopPanel::kStart).fadeText->GetValue(), "100");
    EXPECT_EQ(section(StartStopPanel::kStartAlternative).fadeText->GetValue(), "100");

    pickFile(section(StartStopPanel::kStart).filePicker, writeSound("start.wav", 2205));
    // A fade set from code passes the same limit as a typed one. The sound lasts 50 ms by plain
    // division, and truncation makes it 49.
    page->setStartFade(400);
    EXPECT_EQ(section(StartStopPanel::kStart).fadeText->GetValue(), "49") << "2205 samples last 49 ms";
    EXPECT_EQ(frame->getStartSound()->fadeMs, 49);
    // Without a sound nothing bounds it.
    page->setStartAlternativeFade(5000);
    EXPECT_EQ(frame->getStartAlternativeSound()->fadeMs, 5000);
}

TEST_F(StartStopPanelTest, TypedValuesThatAreNoTimesOrNumbersFallBackToTheirDefaults)
{
    // The column rpm chooses which field is typed into. Rows with it set must not name kStop,
    // whose RPM field is null.
    const struct
    {
        int index;
        bool rpm;
        const char* typed;
        const char* shown;
    } cases[] = {
        {StartStopPanel::kStop, false, "abc", "300"},
        {StartStopPanel::kStart, false, "-5", "100"},
        {StartStopPanel::kStartAlternative, false, "", "100"},
        {StartStopPanel::kStart, true, "x", "0"},
        {StartStopPanel::kStartAlternative, true, "12.5", "0"},
        {StartStopPanel::kStop, false, "250", "250"},
        {StartStopPanel::kStart, true, "1500", "1500"},
    };
    for (const auto& c : cases)
    {
        Section& sec = section(c.index);
        wxTextCtrl* text = c.rpm ? sec.rpmText : sec.fadeText;
        // The text has to be a whole number from end to end: "12.5" becomes 0 rather than 12. A
        // negative time is refused too, and 1500 passes because no play range is set in this test.
        type(text, c.typed);
        EXPECT_EQ(text->GetValue(), c.shown) << "'" << c.typed << "'";
        // The stored number is turned into text so that one expected column serves for both the
        // field and the record.
        const int stored = c.rpm ? sec.record->rpm : sec.record->fadeMs;
        EXPECT_EQ(wxString::Format("%d", stored), c.shown) << "'" << c.typed << "'";
    }
}

TEST_F(StartStopPanelTest, AStartRpmOutsideThePlayRangeIsSetToItsMinimumWithAnError)
{
    panel->setRpmRange(800.0f, 800, 6000, true);
    CapturedLog log;
    // A value outside the range goes to the minimum on either side: 500 becomes 800, and so does
    // 7000 below, which is not held at 6000.
    type(section(StartStopPanel::kStart).rpmText, "500");
    EXPECT_EQ(section(StartStopPanel::kStart).rpmText->GetValue(), "800");
    EXPECT_EQ(frame->getStartSound()->rpm, 800);
    EXPECT_EQ(log.errors, "Error: onSetRpmStart: RPM=500 not in valid range [800-6000]. Set to RPM to 800.\n");

    // The log gathers text across calls, and the next comparison is of the whole text, so the
    // first message has to go.
    log.errors.clear();
    type(section(StartStopPanel::kStartAlternative).rpmText, "7000");
    EXPECT_EQ(section(StartStopPanel::kStartAlternative).rpmText->GetValue(), "800");
    EXPECT_EQ(frame->getStartAlternativeSound()->rpm, 800);
    EXPECT_EQ(log.errors,
              "onSetRpmStart alternative: Error: RPM=7000 not in valid range [800-6000]. Set to RPM Min.\n");

    // Without a range shown any RPM is taken.
    panel->reset();
    log.errors.clear();
    // The reset took the range away, so the same 500 that was refused above is now stored as
    // typed.
    type(section(StartStopPanel::kStart).rpmText, "500");
    EXPECT_EQ(frame->getStartSound()->rpm, 500);
    EXPECT_EQ(log.errors, "");
}

TEST_F(StartStopPanelTest, VolumeAndEqualPowerFadeGoIntoTheirOwnRecords)
{
    moveSlider(section(StartStopPanel::kStop).volumeSlider, -6);
    // The gain is 10^(dB/20): -6 gives 0.501, and 15 further down gives 5.623.
    EXPECT_NEAR(frame->getStopSound()->gain, 0.501f, 0.0005f);
    // Compared exactly, since a gain that nothing has set must still be 1 and not merely near it.
    EXPECT_EQ(frame->getStartSound()->gain, 1.0f);
    moveSlider(section(StartStopPanel::kStartAlternative).volumeSlider, 15);
    EXPECT_NEAR(frame->getStartAlternativeSound()->gain, 5.623f, 0.001f);

    tick(section(StartStopPanel::kStart).equalPowerCheckbox, true);
    EXPECT_TRUE(frame->getStartSound()->useEqualPowerFade);
    EXPECT_FALSE(frame->getStopSound()->useEqualPowerFade);
    // Clearing the box has to reach the record as well, not just ticking it.
    tick(section(StartStopPanel::kStart).equalPowerCheckbox, false);
    EXPECT_FALSE(frame->getStartSound()->useEqualPowerFade);
}

TEST_F(StartStopPanelTest, ResetEmptiesEverySectionAndItsSound)
{
    const std::string path = writeSound("sound.wav", 4410);
    for (int index : {StartStopPanel::kStart, StartStopPanel::kStartAlternative, StartStopPanel::kStop})
    {
        // The sound lasts 100 ms, so the fade of 50 is not cut, and it differs from both defaults
        // (100 and 300). The same goes for 1200 against an RPM of 0, so each later check can tell
        // a reset from no change.
        pickFile(section(index).filePicker, path);
        type(section(index).fadeText, "50");
        if (section(index).rpmText != nullptr)
            type(section(index).rpmText, "1200");
    }
    // Moved off 0 so that the end of the test can see that a reset leaves the volume alone; -3 dB
    // is a gain of 0.708.
    moveSlider(section(StartStopPanel::kStart).volumeSlider, -3);

    page->reset();
    for (int index : {StartStopPanel::kStart, StartStopPanel::kStartAlternative, StartStopPanel::kStop})
    {
        Section& sec = section(index);
        EXPECT_EQ(sec.filePicker->GetPath(), "");
        EXPECT_EQ(sec.infoText->GetValue(), "");
        EXPECT_EQ(sec.fadeText->GetValue(), index == StartStopPanel::kStop ? "300" : "100");
        if (sec.rpmText != nullptr)
        {
            EXPECT_EQ(sec.rpmText->GetValue(), "0");
        }
        // The section's record pointer must still lead to an emptied record after the reset; the
        // frame's own accessors are compared further down.
        EXPECT_EQ(sec.record->name, "");
        EXPECT_EQ(sec.record->numSamples, 0u);
    }
    // The records hold what the sections show, so a save writes what the designer saw.
    EXPECT_EQ(frame->getStopSound()->fadeMs, 300);
    EXPECT_EQ(frame->getStartSound()->fadeMs, 100);
    EXPECT_EQ(frame->getStartAlternativeSound()->fadeMs, 100);
    EXPECT_EQ(frame->getStartSound()->rpm, 0);
    EXPECT_EQ(frame->getStartAlternativeSound()->rpm, 0);
    // Left as they were, and alike: the gain and its slider.
    EXPECT_NEAR(frame->getStartSound()->gain, 0.708f, 0.001f);
    EXPECT_EQ(section(StartStopPanel::kStart).volumeSlider->GetValue(), -3);
}

TEST_F(StartStopPanelTest, ALoadedProjectsSoundsAreDescribedAgain)
{
    // A record that names no file gives false and an empty picker.
    StaticSoundSettings record(false, false);
    EXPECT_FALSE(page->setStartSound(record)) << "no file";
    EXPECT_EQ(section(StartStopPanel::kStart).filePicker->GetPath(), "");

    const std::string path = writeSound("start.wav", 4410);
    // The record is filled outside the page, as a loaded project would have it, and then only
    // handed over for display.
    ASSERT_TRUE(record.readSoundFile(path));
    EXPECT_TRUE(page->setStartAlternativeSound(record));
    EXPECT_EQ(section(StartStopPanel::kStartAlternative).filePicker->GetPath(), wxString::FromUTF8(path));
    EXPECT_NE(section(StartStopPanel::kStartAlternative).infoText->GetValue(), "");
    EXPECT_EQ(frame->getStartAlternativeSound()->name, "") << "the record shown is not taken";

    // Only the name changes, and the samples read before stay in memory. The call still fails,
    // which shows that the description comes from reading the file again by its name.
    record.name = folders->file("gone.wav");
    CapturedLog log;
    EXPECT_FALSE(page->setStopSound(record));
    EXPECT_NE(log.errors.find("Error: StaticSoundSettings:: Cannot read file '" + record.name + "'\n"),
              std::string::npos);
}

TEST_F(StartStopPanelTest, AStopSoundPickedWhileTheStopSoundPlaysEndsPlaybackFirst)
{
    frame->getEngineLoops()->loops.push_back(pcmSineLoop(100.0, 800.0f, 3000.0f, 1200.0f));
    // 30000 samples last about 680 ms, long enough for the sound to be still playing when the new
    // file is picked.
    setStopSound(constantSound(30000, kStopValue, 10));
    pressToggle(panel->playToggle, true);
    stepSeconds(0.1);
    // Releasing the toggle does not silence the engine at once: the stop sound follows, and the
    // voice goes on playing.
    pressToggle(panel->playToggle, false);
    step(10);
    // If the stop sound had already ended, the pick would have nothing to interrupt and the rest
    // would pass without testing anything.
    ASSERT_TRUE(panel->engineVoice->isPlaying()) << "the stop sound plays";

    // A much shorter stop sound replaces the one the stop player is half way through.
    pickFile(section(StartStopPanel::kStop).filePicker, writeSound("short.wav", 500));
    // The record's samples are replaced by the pick, so the stream must have let go of them first.
    // A player already beyond sample 500 would otherwise read outside the new, shorter sound.
    EXPECT_FALSE(panel->streamSource->isHeld()) << "nothing reads the stop sound any more";
    EXPECT_EQ(frame->getStopSound()->numSamples, 500u);
    // What was rendered before the pick is thrown away, so the peak measures only the time after
    // it. The stop sound is a constant value, and any remainder of it would show as a peak above
    // 0.
    output->clearRendered();
    stepSeconds(0.1);
    EXPECT_EQ(peakOf(output->left()), 0.0);
}
