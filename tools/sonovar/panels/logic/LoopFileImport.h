#pragma once

#include <map>
#include <string>
#include <vector>

// "Add Multiple Audio Files" of the steady-loop panels, without the toolkit:
// each recording's RPM is taken from its file name.

// Most files one import takes (one per row).
constexpr int kMaxImportedFiles = 6;

// The RPM in a file name: the decimal number before the first "rpm" (any
// case) that follows digits, as "(\d+)[rR][pP][mM]" finds it. False when
// there is none or its digits do not fit a 32-bit int.
bool rpmFromFileName(const std::string& fileName, int& rpm);

// The chosen paths by RPM, ascending: each path's slashes normalised, its RPM
// taken from its file name; RPMs of 10 or less and names without one are left
// out, and of several paths with one RPM the first wins.
std::map<int, std::string> collectLoopFilesByRpm(const std::vector<std::string>& paths);
