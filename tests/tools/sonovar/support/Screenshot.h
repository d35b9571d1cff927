#pragma once

#include <string>

class wxTopLevelWindow;

// Reads a shown top-level window's pixels back from the X server (it is raised
// first, so nothing covers it) and writes them as a PNG to
// <build>/screenshots/<Suite>.<Test>[-<suffix>].png. Returns the file's path;
// empty, with the reason in error, when it fails.
std::string takeScreenshot(wxTopLevelWindow* window, const std::string& suffix, std::string& error);
