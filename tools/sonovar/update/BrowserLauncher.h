#pragma once

#include <string>

// Opens a web page in the user's browser. The window uses the system's default
// browser; tests put one of their own in its place.
class IBrowserLauncher
{
public:
    virtual ~IBrowserLauncher() = default;
    // False when no browser could be started.
    virtual bool openUrl(const std::string& url) = 0;
};

class WxBrowserLauncher : public IBrowserLauncher
{
public:
    bool openUrl(const std::string& url) override;
};
