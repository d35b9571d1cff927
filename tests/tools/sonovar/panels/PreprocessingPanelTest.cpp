/*
 * Works the display options page inside the main frame on generated chirps and follows each
 * control to where its value lands: the spectrum view, the placed points and the settings of the
 * ramp being edited. The helpers set a control, send its event by hand and run the event loop
 * until it is idle, so the checks see the finished result. A chirp must be chosen before the
 * spectrum is tested. The view's count of image computations tells whether an edit caused a new
 * one.
 */
#include "GranularFrameTest.h"
#include "RampFixtures.h"

#include "sonovar/frame/TessaroFrame.h"
#include "sonovar/panels/PreprocessingPanel.h"
#include "sonovar/panels/SettingsPanelGranular.h"
#include "sonovar/views/CentralPanel.h"
#include "sonovar/views/FrequencyPanel.h"
#include "sonovar/views/logic/SpectrumPoints.h"
#include "support/CapturedLog.h"
#include "synthesis/GranularSynthesisSettings.h"

#include <wx/aui/auibook.h>
#include <wx/choice.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

namespace
{
constexpr int kAcc = SettingsPanelGranular::kAcc;
constexpr int kDec = SettingsPanelGranular::kDec;

// "Display Options" in the main frame, over a 4 s chirp.
class PreprocessingPanelTest : public GranularFrameTest
{
protected:
    void SetUp() override
    {
        GranularFrameTest::SetUp();
        // A fatal failure in the base SetUp only leaves that function, so without this return the
        // frame would be used although it may not be there.
        if (HasFatalFailure())
            return;
        options = frame->getPreprocessingPanel();
        ASSERT_NE(options, nullptr);
    }

    // Text typed into a field, then Enter.
    void enter(wxTextCtrl* text, const wxString& value)
    {
        // ChangeValue sends no event, so the panel acts on the Enter event alone. It then reads a
        // leading integer, where leaving the field demands a whole one.
        text->ChangeValue(value);
        wxCommandEvent event(wxEVT_TEXT_ENTER, text->GetId());
        event.SetEventObject(text);
        text->GetEventHandler()->ProcessEvent(event);
        runUntilIdle();
    }

    // Text typed into a field, then the keyboard goes elsewhere.
    void leave(wxTextCtrl* text, const wxString& value)
    {
        text->ChangeValue(value);
        wxFocusEvent event(wxEVT_KILL_FOCUS, text->GetId());
        event.SetEventObject(text);
        text->GetEventHandler()->ProcessEvent(event);
        runUntilIdle();
    }

    void chooseFftSize(const wxString& size)
    {
        // The size must be one of the listed texts. Selecting it sends no event, and a failed
        // assertion here ends the helper, not the calling test.
        ASSERT_TRUE(options->m_fftSizeChoice->SetStringSelection(size));
        wxCommandEvent event(wxEVT_CHOICE, options->m_fftSizeChoice->GetId());
        event.SetEventObject(options->m_fftSizeChoice);
        // The event carries the index of the entry, not the size itself.
        event.SetInt(options->m_fftSizeChoice->GetSelection());
        options->m_fftSizeChoice->GetEventHandler()->ProcessEvent(event);
        runUntilIdle();
    }

    PreprocessingPanel* options = nullptr;
};
}

TEST_F(PreprocessingPanelTest, ANewPanelShowsTheDefaultsAndTheRampsMaxFrequency)
{
    EXPECT_EQ(options->GetName(), "display_options_panel");
    wxAuiNotebook* notebook = frame->getGranularNotebook();
    const int page = notebook->GetPageIndex(options);
    ASSERT_NE(page, wxNOT_FOUND);
    EXPECT_EQ(notebook->GetPageText(page), "Display Options");
    EXPECT_EQ(options->m_fftSizeChoice->GetCount(), 9u);
    EXPECT_EQ(options->m_fftSizeChoice->GetStringSelection(), "16384");
    EXPECT_EQ(options->m_offsetText->GetValue(), "0");
    EXPECT_EQ(options->m_frequenciesText->GetValue(), "500");
    EXPECT_EQ(options->m_maxFrequencyText->GetValue(), "500");
    EXPECT_FALSE(options->m_maxFrequencyText->IsEditable());
    EXPECT_EQ(options->m_contrastSlider->GetValue(), 100);
    EXPECT_EQ(options->m_contrastSlider->GetMin(), 10);
    EXPECT_EQ(options->m_contrastSlider->GetMax(), 1500);

    // At 44100 Hz a bin of a 16384 FFT is about 2.69 Hz wide. 500 Hz hold 185 whole bins, 0 to
    // 184, and the top one lies at 495.3 Hz, shown rounded up.
    chooseChirp(kAcc, "acc.wav", 4.0, 60.0, 120.0);
    EXPECT_EQ(options->m_maxFrequencyText->GetValue(), "496") << "bin 184 of 16384 at the top";
}

TEST_F(PreprocessingPanelTest, OffsetIsHeldWithinTheAudibleHalf)
{
    chooseChirp(kAcc, "acc.wav", 4.0, 60.0, 120.0);
    enter(options->m_offsetText, "100");
    EXPECT_EQ(spectrum->m_frequencyOffset, 100);
    // The bins are counted from 0 Hz and include the offset: 600 / 2.69 gives 222 whole bins. The
    // top one, 221, lies at 594.9 Hz and is shown as 595.
    EXPECT_EQ(spectrum->m_binCount, 222);
    EXPECT_EQ(options->m_maxFrequencyText->GetValue(), "595");

    // Half of 44100 is the last offset accepted. One more falls back to 0 and is not held at the
    // limit.
    enter(options->m_offsetText, "22050");
    EXPECT_EQ(spectrum->m_frequencyOffset, 22050);
    EXPECT_EQ(options->m_offsetText->GetValue(), "22050");

    CapturedLog log;
    enter(options->m_offsetText, "22051");
    EXPECT_EQ(spectrum->m_frequencyOffset, 0);
    EXPECT_EQ(options->m_offsetText->GetValue(), "0");
    EXPECT_EQ(log.logged, "PreprocessingPanel::Offset value invalid=22051 (min=0, max=22050), set to 0.\n");

    enter(options->m_offsetText, "12abc");
    EXPECT_EQ(spectrum->m_frequencyOffset, 12) << "Enter takes the leading integer";
    EXPECT_EQ(options->m_offsetText->GetValue(), "12abc");
    // The same text that Enter took as 12 is refused here, because letters follow the number.
    leave(options->m_offsetText, "12abc");
    EXPECT_EQ(log.errors, "PreprocessingPanel: Invalid entry: 12abc\n");
    EXPECT_EQ(options->m_offsetText->GetValue(), "0");
    EXPECT_EQ(spectrum->m_frequencyOffset, 12) << "a refused text applies nothing";

    leave(options->m_offsetText, "40");
    EXPECT_EQ(spectrum->m_frequencyOffset, 40) << "a whole integer applies as on Enter";

    // Read after the last accepted edit, so only the two empty entries could raise it.
    const int computed = spectrum->getImageComputationCount();
    enter(options->m_offsetText, "");
    leave(options->m_offsetText, "");
    EXPECT_EQ(spectrum->getImageComputationCount(), computed) << "an empty text changes nothing";
    EXPECT_EQ(spectrum->m_frequencyOffset, 40);
}

TEST_F(PreprocessingPanelTest, NumberOfFrequenciesFallsBackToFiveHundred)
{
    chooseChirp(kAcc, "acc.wav", 4.0, 60.0, 120.0);
    struct Case
    {
        const char* typed;
        int range;
        const char* shown;
        bool logged;
    };
    // 1 to 22050 are accepted. Anything else becomes 500, not the nearest limit: 22051 gives 500
    // and not 22050.
    const Case cases[] = {{"1000", 1000, "1000", false}, {"0", 500, "500", true},     {"22050", 22050, "22050", false},
                          {"-5", 500, "500", true},      {"22051", 500, "500", true}, {"1", 1, "1", false}};
    for (const Case& c : cases)
    {
        // A new log for each row, so the exact comparison below sees the messages of that row
        // alone.
        CapturedLog log;
        enter(options->m_frequenciesText, c.typed);
        EXPECT_EQ(spectrum->m_frequencyRange, c.range) << c.typed;
        EXPECT_EQ(options->m_frequenciesText->GetValue(), c.shown) << c.typed;
        const std::string line = std::string("PreprocessingPanel::Number Frequencies value invalid=") + c.typed +
                                 ", set to 500.\n";
        EXPECT_EQ(log.logged, c.logged ? line : "") << c.typed;
    }
}

TEST_F(PreprocessingPanelTest, AnFftSizeGoesIntoTheEditedRampAndTheView)
{
    chooseChirp(kDec, "dec.wav", 3.0, 120.0, 60.0);
    // Chosen last, so the acceleration ramp is the one being edited and the deceleration ramp must
    // keep its own size.
    chooseChirp(kAcc, "acc.wav", 4.0, 60.0, 120.0);
    const int computed = spectrum->getImageComputationCount();
    chooseFftSize("100000");
    EXPECT_EQ(acc->fftWindowSize, 100000);
    EXPECT_EQ(dec->fftWindowSize, 16384);
    EXPECT_EQ(spectrum->m_fftSize, 100000);
    EXPECT_FALSE(spectrum->m_showPlayWindow);
    EXPECT_GT(spectrum->getImageComputationCount(), computed);
    // 500 / 0.441 is 1133.8, of which the whole bins count.
    EXPECT_EQ(spectrum->m_binCount, 1133) << "500 Hz at 0.441 Hz a bin";
    EXPECT_FLOAT_EQ(points->hzPerBin, 0.441f);

    // Switching ramps is enough to send the next size to the other one; no sound is chosen again.
    chooseRadio(kDec);
    EXPECT_EQ(options->m_rampType, 1);
    chooseFftSize("4096");
    EXPECT_EQ(dec->fftWindowSize, 4096);
    EXPECT_EQ(acc->fftWindowSize, 100000);
    // Both ramps are long enough for their sizes: 4 s are 176400 samples against 100000, and 3 s
    // are 132300 against 4096.
    EXPECT_TRUE(prompts.records().empty());
}

TEST_F(PreprocessingPanelTest, AnFftSizeTheRampIsTooShortForIsToldOnce)
{
    // One second is 44100 samples, fewer than the 65536 chosen below.
    chooseChirp(kAcc, "acc.wav", 1.0, 100.0, 100.0);
    // The answer is prepared before the message can appear, once for each message the test
    // expects.
    prompts.acknowledgeMessage();
    chooseFftSize("65536");
    // The helper has already run the loop; a second run gives a repeated message the chance to
    // appear before exactly one is counted.
    runUntilIdle();
    ASSERT_EQ(prompts.records().size(), 1u);
    EXPECT_EQ(prompts.records()[0].text, "FFT Buffer Size too large: 65536. Must be < 44100");
    EXPECT_EQ(acc->fftWindowSize, 65536) << "the ramp keeps the size all the same";

    prompts.acknowledgeMessage();
    enter(options->m_offsetText, "50");
    runUntilIdle();
    ASSERT_EQ(prompts.records().size(), 2u) << "the offset's recomputation is refused too";
    EXPECT_EQ(prompts.records()[1].text, "FFT Buffer Size too large: 65536. Must be < 44100");
    EXPECT_EQ(prompts.records()[1].caption, "Warning");
}

TEST_F(PreprocessingPanelTest, PlacedPointsSurviveEveryRecomputation)
{
    chooseChirp(kAcc, "acc.wav", 4.0, 60.0, 120.0);
    // A point is filed under its frequency in Hz and placed by sample and bin. The bin is the
    // frequency divided by the bin width, so 80 Hz lie at about bin 29.7 here.
    points->points[80.0f].push_back(PointPos{60000.0, 80.0 / points->hzPerBin});
    points->points[100.0f].push_back(PointPos{120000.0, 100.0 / points->hzPerBin});

    enter(options->m_offsetText, "30");
    EXPECT_EQ(points->pointCount(), 2u) << "Offset";
    enter(options->m_frequenciesText, "300");
    EXPECT_EQ(points->pointCount(), 2u) << "Number of Frequencies";
    chooseFftSize("8192");
    EXPECT_EQ(points->pointCount(), 2u) << "FFT size";
    ASSERT_EQ(points->points.count(100.0f), 1u);
    EXPECT_EQ(points->points.at(100.0f)[0].sample, 120000.0);
    // Halving the FFT size doubles the bin width to 5.38 Hz, so 100 Hz move from bin 37.2 to 18.6
    // while the sample stays the same.
    EXPECT_FLOAT_EQ(points->points.at(100.0f)[0].bin, 100.0f / (44100.0f / 8192.0f)) << "on the new bins";
    // The points were put straight into the view's map, and the ramp's settings hold them as well.
    EXPECT_EQ(acc->baseFrequencyTags.size(), 2u);
    EXPECT_FALSE(points->selected);
}

TEST_F(PreprocessingPanelTest, ContrastRecomputesTheImage)
{
    chooseChirp(kAcc, "acc.wav", 4.0, 60.0, 120.0);
    const int computed = spectrum->getImageComputationCount();
    // Setting the slider sends no event; 10 is its minimum and differs from the default of 100.
    options->m_contrastSlider->SetValue(10);
    wxCommandEvent event(wxEVT_SLIDER, options->m_contrastSlider->GetId());
    event.SetEventObject(options->m_contrastSlider);
    event.SetInt(10);
    options->m_contrastSlider->GetEventHandler()->ProcessEvent(event);
    EXPECT_EQ(spectrum->m_contrast, 10);
    // The slider only marks the image as out of date and the next repaint computes it. The event
    // loop is therefore not run before this check, as a repaint could already have cleared the
    // mark.
    EXPECT_EQ(spectrum->m_drawState, FrequencyPanel::DRAW_RECOMPUTE);
    repaintSpectrum();
    EXPECT_GT(spectrum->getImageComputationCount(), computed);
}
