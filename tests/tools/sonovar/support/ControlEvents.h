#pragma once

#include <string>

class wxButton;
class wxFilePickerCtrl;
class wxRadioButton;
class wxSlider;
class wxTextCtrl;
class wxToggleButton;

// The events a control sends when the user works it, sent to the control
// itself as the toolkit does (for tests that need no real pointer or keyboard).

// The text becomes value and the control loses the keyboard focus.
void typeAndLeave(wxTextCtrl* text, const std::string& value);
void leave(wxTextCtrl* text);
// The slider moves to value.
void moveSlider(wxSlider* slider, int value);
void pressButton(wxButton* button);
// The radio button becomes the selected one of its group.
void chooseRadio(wxRadioButton* radio);
// The toggle button is pressed or released.
void pressToggle(wxToggleButton* toggle, bool pressed);
// The picker takes path as after a choice in its dialog.
void pickFile(wxFilePickerCtrl* picker, const std::string& path);
