#pragma once

#include <string>

// The runtime file an export proposes for a project: in the project's folder,
// with the project's name and ".kvt".
std::string makeDefaultRuntimePath(const std::string& projectPath);

// Whether a runtime file written at runtimePath would replace a project file:
// a name ending in ".kvtp" (in any case), also where its links lead, a file
// (or a link's existing file) holding a project document under another name,
// or the open project at projectPath under any spelling or through a hard link.
bool replacesProjectFile(const std::string& runtimePath, const std::string& projectPath);

// Why an export to runtimePath wrote nothing, for the designer's box: the path,
// then the reason where it shows on disk (a folder of that name), else where
// to look for it.
std::string runtimeExportFailure(const std::string& runtimePath);

// Records where the project was exported to: the `path` attribute of the
// project's `runtimePath` element, relative to the project's folder. The rest
// of the project file stays as it is, line ends included. False, with the
// reason logged, when the project cannot be read or written; the file is
// replaced only once the whole text is written.
bool writeRuntimePath(const std::string& projectPath, const std::string& runtimePath);
