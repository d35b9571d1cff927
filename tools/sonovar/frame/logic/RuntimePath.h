#pragma once

#include <string>

// The runtime file an export proposes for a project: in the project's folder,
// with the project's name and ".kvt".
std::string makeDefaultRuntimePath(const std::string& projectPath);

// Whether a runtime file written at runtimePath would replace a project file:
// a name ending in ".kvtp" (in any case), also where its links lead, or the
// open project at projectPath under any spelling or through a hard link.
bool replacesProjectFile(const std::string& runtimePath, const std::string& projectPath);

// Records where the project was exported to: the `path` attribute of the
// project's `runtimePath` element, relative to the project's folder. The rest
// of the project file stays as it is, line ends included. False, with the
// reason logged, when the project cannot be read or written; the file is
// replaced only once the whole text is written.
bool writeRuntimePath(const std::string& projectPath, const std::string& runtimePath);
