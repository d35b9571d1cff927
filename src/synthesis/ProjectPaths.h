#pragma once

#include <string>

// How a project stores the path of a sound file: relative to the project
// folder (given with its trailing '/', or as the project file's path) when
// the two share a folder, else unchanged. Backslashes become '/' in both.
void makeProjectRelativePath(std::string& out, const std::string& projectFolder, const std::string& filePath);
