/*
 * Passes a UTF-8 address to wxWidgets' default-browser call and returns its result.
 */
#include "sonovar/update/BrowserLauncher.h"

#include <wx/utils.h>

bool WxBrowserLauncher::openUrl(const std::string& url)
{
    return wxLaunchDefaultBrowser(wxString::FromUTF8(url));
}
