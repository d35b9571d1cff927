#pragma once

#include "platform/IAudioPlatform.h"

#include <memory>

// The audio platform for a new output: the one a test installed, else the one that
// SONOVAR_AUDIO names: unset or empty ALSA; "virtual" one stereo float 48 kHz output at
// real-time pace; "virtual:<file.wav>" the same, also writing what it plays to that
// file; "none" no endpoint at all. Null for any other value.
std::shared_ptr<IAudioPlatform> acquireAudioPlatform();

// Whether no output was asked for: SONOVAR_AUDIO is "none" and no test installed a
// platform of its own.
bool isAudioOutputNone();

// Makes acquireAudioPlatform return `platform` (null: choose by the variable again).
void installAudioPlatform(std::shared_ptr<IAudioPlatform> platform);
