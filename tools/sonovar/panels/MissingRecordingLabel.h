#pragma once

#include <string>
#include <vector>

class SteadyLoopSettings;
class wxStaticText;
class wxWindow;

// The line under a loop row that names the project's recording that did not
// load, with the reason: the row keeps that loop's values, and a save writes
// them. Hidden while the row's loop has its sound.

wxStaticText* createMissingRecordingLabel(wxWindow* parent);

// "Not loaded: <path>: <reason>"; a null reason hides the line. True when the
// line was shown or hidden by this call (the caller lays its rows out again).
bool showMissingRecording(wxStaticText* label, const std::string& path, const std::string* reason);

// Line r for loop r of loops (null hides every line); true when any line was
// shown or hidden by this call.
bool showMissingRecordings(const std::vector<wxStaticText*>& labels, const SteadyLoopSettings* loops);
