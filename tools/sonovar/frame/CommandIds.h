#pragma once

#include <wx/defs.h>

// The command ids that the main frame's menus, tool bar and keys send.
namespace CommandId
{
constexpr int PlayStop = 7999;
constexpr int CopyLoadPoints = 6018;
constexpr int PasteLoadPoints = 6019;
constexpr int New = 6000;
constexpr int Open = 6001;
constexpr int Save = 6002;
constexpr int SaveAs = 6003;
constexpr int ImportRuntimeData = 6005;
constexpr int ExportForRuntime = 6006;
constexpr int Preferences = 6007;
constexpr int ModeGranular = 6009;
constexpr int ModeSteadyLoop = 6010;
constexpr int ExtractAndRefineGrains = 6011;
constexpr int PlayStopSource = 6012;
constexpr int HideHarmonics = 6015;
constexpr int RestoreWindows = 6016;
constexpr int DeleteFilterGrains = 6017;
// First of each harmonic range; item i of the range is first + i.
constexpr int DisplayHarmonicLine = 6049;
constexpr int MaxNumHarmonics = 6064;
constexpr int MoveHarmonicTo = 6077;
constexpr int SelectHarmonic = 6093;
constexpr int ResetOriginalView = 6091;
constexpr int DeleteAllPoints = 6092;
constexpr int MoveBaseUp = 6106;
constexpr int MoveBaseDown = 6107;
constexpr int ClearLog = 11000;
constexpr int Exit = wxID_EXIT;
// The help command's number is 5014, which this toolkit version names
// wxID_ABOUT (its wxID_HELP is 5009).
constexpr int Help = 5014;
// The recent files: 5051 for the newest.
constexpr int FirstRecentFile = wxID_FILE1;
}
