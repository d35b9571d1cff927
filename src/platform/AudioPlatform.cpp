/*
 * Picks the audio platform for each new output: an installed one is shared by all callers,
 * otherwise the environment variable is read and a new platform built on each call. A lock guards
 * the installed pointer alone.
 */
#include "platform/AudioPlatform.h"

#include "platform/AlsaAudioPlatform.h"
#include "platform/VirtualAudioPlatform.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace
{
std::mutex installedLock;
std::shared_ptr<IAudioPlatform> installed;
}

std::shared_ptr<IAudioPlatform> acquireAudioPlatform()
{
    {
        std::lock_guard<std::mutex> lock(installedLock);
        if (installed)
            return installed;
    }
    const char* choice = std::getenv("SONOVAR_AUDIO");
    if (choice == nullptr || *choice == 0)
        return std::make_shared<AlsaAudioPlatform>();
    if (std::strcmp(choice, "none") == 0)
        return std::make_shared<VirtualAudioPlatform>(VirtualClock::RealTime);
    if (std::strcmp(choice, "virtual") == 0)
        return VirtualAudioPlatform::createDefault(std::string());
    // "virtual:out.wav" passes on "out.wav"; "virtual:" with nothing after it falls through to
    // null.
    if (std::strncmp(choice, "virtual:", 8) == 0 && choice[8] != 0)
        return VirtualAudioPlatform::createDefault(choice + 8);
    return nullptr;
}

bool isAudioOutputNone()
{
    {
        std::lock_guard<std::mutex> lock(installedLock);
        if (installed)
            return false;
    }
    const char* choice = std::getenv("SONOVAR_AUDIO");
    return choice != nullptr && std::strcmp(choice, "none") == 0;
}

void installAudioPlatform(std::shared_ptr<IAudioPlatform> platform)
{
    std::lock_guard<std::mutex> lock(installedLock);
    // Callers that already hold the previous platform keep it alive through their own shared
    // pointers.
    installed = std::move(platform);
}
