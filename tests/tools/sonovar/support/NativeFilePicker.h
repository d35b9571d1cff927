#pragma once

#include <string>

class wxFilePickerCtrl;

// The native file chooser button behind a file picker (GTK), as the designer
// sees and works it.

// The text the button shows: the name of the file it holds, "(None)", or
// whatever else GTK put there.
std::string shownPickerText(wxFilePickerCtrl* picker);

// Chooses path in the picker's own dialog as the designer does: the button
// opens the dialog, which shows another folder; the path is typed into its
// location bar and "Open" is pressed. The picker's handlers run inside the
// dialog's answer, as they do then. False when the dialog did not take the
// file or did not close.
bool chooseInPickerDialog(wxFilePickerCtrl* picker, const std::string& path);
