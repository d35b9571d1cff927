#pragma once

#include "sonovar/update/logic/UpdateCheck.h"

#include <chrono>
#include <string>

class IBrowserLauncher;

// Where the main window's update check asks and how it opens the download page.
struct UpdateCheckOptions
{
    std::string serverAddress = kUpdateServerAddress;
    std::chrono::milliseconds wait = kUpdateCheckWait;
    // Null: the system's default browser.
    IBrowserLauncher* launcher = nullptr;
};
