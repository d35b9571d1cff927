#pragma once

#include "audio/AudioFileInfo.h"

#include <cstdint>
#include <string>

// Loader numbers of a table row.
enum AudioLoaderKind : uint32_t
{
    AudioLoaderKindOggFile = 1,  // Ogg decoded to 16 bits through a callback decoder; not built
    AudioLoaderKindWav = 2,
    AudioLoaderKindMp3 = 3,
    AudioLoaderKindFlac = 4,
    AudioLoaderKindEncoded = 5,  // Ogg Vorbis kept encoded
};

// Flag bits of a table row.
enum AudioLoaderFlags : uint32_t
{
    // After a successful load, warn that the format is raw.
    AudioLoaderFlagRawWarning = 2,
    // Before the extension is compared, look for a same-named file with this
    // row's extension and load that one instead when it exists.
    AudioLoaderFlagPreferSibling = 4,
};

// One row of a loader table; a row with a null extension ends the table.
struct AudioLoaderEntry
{
    const char* extension;  // with the dot
    uint32_t loader;        // AudioLoaderKind
    uint32_t flags;         // AudioLoaderFlags
};

// Picks the row for path. True when a same-named file with another extension
// was found, with its path in foundPath; entry is null when no row fits.
bool resolveAudioLoader(const char* path, const AudioLoaderEntry* table, const AudioLoaderEntry*& entry,
                        std::string& foundPath);

// Loads path with the loader its extension selects in table.
bool loadAudioFile(const char* path, const AudioLoaderEntry* table, AudioFileInfo& info);

// The loaders. Each releases what info held, and on failure leaves info.data null.
bool loadWav(const char* path, AudioFileInfo& info);
bool loadMp3(const char* path, AudioFileInfo& info);
bool loadFlac(const char* path, AudioFileInfo& info);
bool loadEncodedFile(const char* path, AudioFileInfo& info);
