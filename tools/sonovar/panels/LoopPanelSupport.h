#pragma once

#include "sonovar/prompts/IUserPrompts.h"

#include <functional>
#include <map>
#include <string>

class wxWindow;

// What the engine and exhaust steady-loop panels share beside their row rules.

// The format every loop recording must have, shown on each file picker.
extern const char* const kLoopFormatTooltip;

// The file pickers' wildcard: WAV files, or all files.
wxString loopFileWildcard();

// The tooltip of "Add Multiple Audio Files"; exampleName is a file name that
// carries an RPM, such as "Tessaro_1500rpm_engine.wav".
wxString importTooltip(const char* exampleName);

// "Add Multiple Audio Files": asks for up to six WAV files and gives them by
// the RPM their names carry (see collectLoopFilesByRpm). False, with files
// empty, when the dialog is cancelled or more files are chosen, which a
// warning in parent says.
bool chooseLoopFiles(IUserPrompts& prompts, wxWindow* parent, std::map<int, std::string>& files);

// Lines the rows' cells up under the header's: cell i of every row and of the
// header get the width of the widest of them (a label wider than its column,
// such as "Volume (dB)", widens the column instead of being cut off).
void alignColumns(const std::vector<wxWindow*>& header, const std::vector<std::vector<wxWindow*>>& rows);

// Changes the gains of a loop list that may be playing: change runs while the
// main frame's mixer holds its render loop off, and the next block plays the new
// gains at the current RPM. Outside a main frame change just runs.
void changePlayingLoopGains(wxWindow* panel, const std::function<void()>& change);
