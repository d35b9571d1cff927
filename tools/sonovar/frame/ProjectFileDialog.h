#pragma once

#include <wx/string.h>

#include <string>

class IUserPrompts;
class wxWindow;

constexpr const char* kProjectWildcard = "KORVEL Sonovar Project (*.kvtp)|*.kvtp";
constexpr const char* kRuntimeWildcard = "KORVEL Sonovar (*.kvt)|*.kvt";
constexpr const char* kProjectExtension = ".kvtp";
constexpr const char* kRuntimeExtension = ".kvt";

// path with extension added when its file name has none (no '.' after the
// last '/'); an empty path stays empty.
std::string withDefaultExtension(const std::string& path, const char* extension);

// A project command's file dialog ("fileDialog", parent the frame): the chosen
// path with '/' separators, or empty when the user cancels. initialPath, when
// given, chooses the folder and the file the dialog starts with.
std::string showFileDialog(IUserPrompts& prompts, wxWindow* frame, const wxString& title, const wxString& wildcard,
                           long style, int* filterIndex, const char* initialPath = nullptr);
