/*
 * Copies a file in one piece: readWholeFile loads it into memory and an AtomicFileWriter puts the
 * bytes at the new path. keepFileCopyAside first looks for an unused name, then leaves the copying
 * to keepFileCopy. A source of kMaxWholeFileSize bytes or more cannot be copied this way.
 */
#include "base/io/FileCopy.h"

#include "base/Logger.h"
#include "base/io/AtomicFileWriter.h"
#include "base/io/FileUtil.h"
#include "platform/PlatformFileSystem.h"

#include <cstdint>
#include <memory>

bool keepFileCopy(const std::string& path, const std::string& copyPath, const char* writerName)
{
    uint8_t* data = nullptr;
    uint32_t size = 0;
    if (!readWholeFile(path.c_str(), data, size))
    {
        Logger::instance()->error("Error: %s: Cannot read '%s' to keep a copy.\n", writerName, path.c_str());
        return false;
    }
    // Takes over the new[] array, so that each return below frees it.
    const std::unique_ptr<uint8_t[]> owned(data);
    AtomicFileWriter copy(copyPath);
    copy.refuseLinks();
    return copy.open() && copy.write(owned.get(), size) && copy.commit();
}

namespace
{
// More copies than any designer keeps by hand; beyond them the folder is not ours to fill.
const int kMaxKeptCopies = 1000;

bool nameIsTaken(const std::string& path)
{
    PlatformEntryInfo entry;
    // A link counts as taken even when no entry is found for it.
    return platformFindEntry(path.c_str(), &entry) || platformIsLink(path.c_str());
}
}

bool keepFileCopyAside(const std::string& path, const char* suffix, const char* writerName, std::string& keptAs)
{
    keptAs.clear();
    const std::string first = path + suffix;
    for (int number = 1; number <= kMaxKeptCopies; ++number)
    {
        const std::string candidate = number == 1 ? first : first + "." + std::to_string(number);
        if (nameIsTaken(candidate))
            continue;
        // Only a taken name moves the search on; a failed copy ends it.
        if (!keepFileCopy(path, candidate, writerName))
            return false;
        keptAs = candidate;
        return true;
    }
    Logger::instance()->error("Error: %s: No free name to keep a copy of '%s' beside '%s'.\n", writerName,
                              path.c_str(), first.c_str());
    return false;
}
