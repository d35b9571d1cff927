/*
 * Turns a sound file's path into the form stored in a project; it works on copies, so out may be
 * the same string as either input.
 */
#include "synthesis/ProjectPaths.h"

#include "base/PathUtil.h"

#include <algorithm>
#include <utility>

void makeProjectRelativePath(std::string& out, const std::string& projectFolder, const std::string& filePath)
{
    std::string folder = projectFolder;
    std::string file = filePath;
    std::replace(folder.begin(), folder.end(), '\\', '/');
    std::replace(file.begin(), file.end(), '\\', '/');
    std::string relative;
    if (makeRelativePath(folder, file, relative))
        out = std::move(relative);
    else
        out = std::move(file);
}
