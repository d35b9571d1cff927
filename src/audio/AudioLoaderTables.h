#pragma once

#include "audio/AudioFileLoader.h"

// The loader tables the audio devices hand out, each ended by a null row.
extern const AudioLoaderEntry kSoftAudioLoaderTable[];
extern const AudioLoaderEntry kNullAudioLoaderTable[];
