#pragma once

#include "GuiTest.h"

#include <wx/string.h>

#include <string>

class CentralPanel;
class FrequencyPanel;
class GranularSynthesisSettings;
class SettingsPanelGranular;
class SpectrumPoints;

// The main frame in granular mode, ramps chosen through the granular panel's
// file pickers as the designer chooses them.
class GranularFrameTest : public GuiTest
{
protected:
    void SetUp() override;

    // A menu command without a check state.
    void sendCommand(int id);
    // A menu item as a click leaves it: a check item toggled, a radio item
    // checked; then its command with that state.
    void clickMenuItem(int id);
    bool isMenuChecked(int id);

    // Writes a harmonic chirp (harmonicChirp) as a WAV file named name and
    // chooses it for rampType; returns the path.
    std::string chooseChirp(int rampType, const std::string& name, double seconds, double startHz, double endHz,
                            double silenceSeconds = 0.0);
    // Chooses path for rampType and waits until the spectrum is painted.
    void choose(int rampType, const std::string& path);
    // Switches the edited ramp with its radio button.
    void chooseRadio(int rampType);
    // Waits until a computed spectrum has been painted with its layers.
    void waitForLayers();
    // Paints the spectrum view now.
    void repaintSpectrum();

    wxString status(int field);

    TessaroFrame* frame = nullptr;
    SettingsPanelGranular* panel = nullptr;
    CentralPanel* central = nullptr;
    FrequencyPanel* spectrum = nullptr;
    SpectrumPoints* points = nullptr;
    GranularSynthesisSettings* acc = nullptr;
    GranularSynthesisSettings* dec = nullptr;
};
