#pragma once

#include <wx/string.h>

class wxFilePickerCtrl;

// The file a picker shows. Under GTK the picker is a native chooser button
// that shows what its dialog held when the dialog was answered, not the
// picker's own path: a handler that loads, refuses or puts back a file while
// the dialog answers would leave the button on "(None)", a folder's name or
// the refused file. These keep the button on the picker's path.

// After every choice in picker's dialog, once the handlers are done, the
// button shows the picker's path again. Call once, after creating the picker.
void followPickerPath(wxFilePickerCtrl* picker);

// The picker holds and shows path; an empty path shows no file.
void setPickerPath(wxFilePickerCtrl* picker, const wxString& path);
