#pragma once

#include <vector>

class wxFilePickerCtrl;
class wxRadioButton;
class wxSlider;
class wxTextCtrl;

// The controls of one engine steady-loop row. The loop panel owns them; the
// play panel writes the sounding loops into volumePitchText.
struct LoopRowWidgets
{
    wxFilePickerCtrl* filePicker = nullptr;
    wxSlider* volumeSlider = nullptr;
    wxTextCtrl* rpmMinText = nullptr;
    wxTextCtrl* rpmMaxText = nullptr;
    wxSlider* crossPointSlider = nullptr;
    wxTextCtrl* rpmRootText = nullptr;
    wxTextCtrl* estimateText = nullptr;
    wxTextCtrl* volumePitchText = nullptr;
    wxRadioButton* soloRadio = nullptr;
};

// The process-wide row table, row r for loop r of the engine loop list. The
// play panel empties it when it is built; the loop panel fills it with its rows.
std::vector<LoopRowWidgets>& loopRowWidgets();
