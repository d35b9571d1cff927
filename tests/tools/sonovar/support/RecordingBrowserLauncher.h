#pragma once

#include "sonovar/update/BrowserLauncher.h"

#include <string>
#include <vector>

// Stands in for the user's browser: remembers every page it was asked to open.
class RecordingBrowserLauncher : public IBrowserLauncher
{
public:
    bool openUrl(const std::string& url) override
    {
        urls.push_back(url);
        return true;
    }

    std::vector<std::string> urls;
};
