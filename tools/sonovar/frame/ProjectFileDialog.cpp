/*
 * Asks for a project command's file through the prompts interface and completes names that lack an
 * extension. The start path is split at its last slash into folder and file name. The chosen path
 * comes back as UTF-8 with its slashes normalised.
 */
#include "sonovar/frame/ProjectFileDialog.h"

#include "base/PathUtil.h"
#include "sonovar/prompts/IUserPrompts.h"

#include <vector>

std::string showFileDialog(IUserPrompts& prompts, wxWindow* frame, const wxString& title, const wxString& wildcard,
                           long style, int* filterIndex, const char* initialPath)
{
    const std::string initial = initialPath != nullptr ? initialPath : "";
    std::string folder;
    getParentDirectory(initial, folder, true);
    const size_t slash = initial.rfind('/');
    const std::string file = slash == std::string::npos ? initial : initial.substr(slash + 1);

    FileDialogRequest request;
    request.parent = frame;
    request.message = title;
    request.defaultDir = wxString::FromUTF8(folder);
    request.defaultFile = wxString::FromUTF8(file);
    request.wildcard = wildcard;
    request.style = style;
    request.name = "fileDialog";
    std::vector<wxString> paths;
    int chosenFilter = 0;
    std::string result;
    // On cancel the result stays empty and the caller's filter index keeps its old value.
    if (prompts.chooseFiles(request, paths, &chosenFilter) && !paths.empty())
    {
        result = paths.front().utf8_string();
        if (filterIndex != nullptr)
            *filterIndex = chosenFilter;
    }
    normalizeSlashes(result);
    return result;
}

std::string withDefaultExtension(const std::string& path, const char* extension)
{
    // A path ending in a slash has no file name to extend.
    if (path.empty() || path.back() == '/')
        return path;
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // Searching from the name start ignores dots in folders: "a.b/car" gains the extension,
    // "a.b/car.x" does not.
    if (path.find('.', nameStart) != std::string::npos)
        return path;
    return path + extension;
}
