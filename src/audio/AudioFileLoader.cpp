/*
 * Picks a loader by file extension and runs it. loadAudioFile has resolveAudioLoader search the
 * caller's table, stores the path that was settled on in info.name and calls the loader named by
 * the row. The table must end with a null extension, and its order matters because the first
 * fitting row wins.
 */
#include "audio/AudioFileLoader.h"

#include "base/Logger.h"
#include "base/io/FileSystem.h"

#include <strings.h>

#include <cstring>

// True means that a sibling was found and foundPath is set. A match on the path's own extension
// sets entry yet returns false, so failure shows only as a null entry.
bool resolveAudioLoader(const char* path, const AudioLoaderEntry* table, const AudioLoaderEntry*& entry,
                        std::string& foundPath)
{
    entry = nullptr;
    const char* dot = strrchr(path, '.');
    if (dot == nullptr)
        return false;
    std::string base(path, static_cast<size_t>(dot - path));

    for (const AudioLoaderEntry* row = table; row->extension != nullptr; ++row)
    {
        // For engine.wav, a flagged .ogg row ahead of the .wav row selects engine.ogg if that
        // exists; after the .wav row it would not be reached.
        if ((row->flags & AudioLoaderFlagPreferSibling) != 0)
        {
            std::string sibling = base + row->extension;
            if (FileSystem::instance().fileExists(sibling.c_str()))
            {
                entry = row;
                foundPath = sibling;
                return true;
            }
        }
        if (strcasecmp(row->extension, dot) == 0)
        {
            entry = row;
            return false;
        }
    }
    return false;
}

bool loadAudioFile(const char* path, const AudioLoaderEntry* table, AudioFileInfo& info)
{
    const AudioLoaderEntry* entry = nullptr;
    std::string foundPath;
    bool found = resolveAudioLoader(path, table, entry, foundPath);
    if (entry == nullptr)
    {
        if (strchr(path, '.') != nullptr)
            Logger::instance()->error("Error: Audio file '%s' has no loader configured.\n", path);
        else
            Logger::instance()->error("Error: Audio file '%s' has no file extension\n", path);
        return false;
    }
    // A copy: the caller may pass info.name itself.
    std::string loadPath = found ? foundPath : std::string(path);
    path = loadPath.c_str();
    // Set before loading, so the name stays changed even when the loader fails.
    info.name = loadPath;

    bool loaded = false;
    switch (entry->loader)
    {
    case AudioLoaderKindWav:
        loaded = loadWav(path, info);
        break;
    case AudioLoaderKindMp3:
        loaded = loadMp3(path, info);
        break;
    case AudioLoaderKindFlac:
        loaded = loadFlac(path, info);
        break;
    case AudioLoaderKindEncoded:
        loaded = loadEncodedFile(path, info);
        break;
    default:
        // The callback-decoded Ogg loader is not built: no table selects it.
        return false;
    }

    if (loaded && (entry->flags & AudioLoaderFlagRawWarning) != 0)
        Logger::instance()->warning("Warning (performance): Raw audio format %s.\n", path);
    return loaded;
}
