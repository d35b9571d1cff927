#pragma once

#include <wx/string.h>

#include <string>

class IUserPrompts;
class wxWindow;

constexpr const char* kProjectWildcard = "KORVEL Sonovar Project (*.kvtp)|*.kvtp";
constexpr const char* kRuntimeWildcard = "KORVEL Sonovar (*.kvt)|*.kvt";

// A project command's file dialog ("fileDialog", parent the frame): the chosen
// path with '/' separators, or empty when the user cancels. initialPath, when
// given, chooses the folder and the file the dialog starts with.
std::string showFileDialog(IUserPrompts& prompts, wxWindow* frame, const wxString& title, const wxString& wildcard,
                           long style, int* filterIndex, const char* initialPath = nullptr);
