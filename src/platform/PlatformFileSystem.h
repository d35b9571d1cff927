#pragma once

#include "platform/PlatformError.h"

#include <cstdint>
#include <string>
#include <vector>

enum class PlatformEntryType
{
    Missing,
    File,
    Directory
};

struct PlatformEntryInfo
{
    std::string name;            // the entry's name as the disk spells it
    PlatformEntryType type = PlatformEntryType::Missing;
    uint64_t size = 0;
    int64_t lastWriteTime = 0;   // seconds since the epoch
};

// Looks an entry up the way the native find-first call does: the last
// component is matched case-insensitively against its folder, so the result
// carries the name as stored on disk. Regular files and folders only: other
// kinds of entries (devices, pipes, sockets) count as missing.
bool platformFindEntry(const char* path, PlatformEntryInfo* info);

// Regular files and folders of a folder, without "." and "..", in the order the disk gives them.
bool platformListDirectory(const char* path, std::vector<PlatformEntryInfo>& entries);

// Creates one folder level.
bool platformCreateDirectory(const char* path, PlatformError* error);

// Last write of a file or folder in seconds since the epoch; false when it cannot be read.
bool platformModificationTime(const char* path, int64_t* seconds);

// Whether both paths name one existing file (through links, other spellings or hard links).
bool platformSameFile(const char* first, const char* second);


// Whether the path itself is a symbolic link (dangling or not); its folders may be links.
bool platformIsLink(const char* path);

// Where the path's last component leads once its links are followed, as far as
// they go (a dangling link gives the missing file it names); the path itself when
// it is no link. False for a link loop or a link that cannot be read.
bool platformFollowLinks(const char* path, std::string& target);

// What tells one state of a file from another: which file (device and inode,
// through links), its size and its last write (nanoseconds since the epoch).
struct PlatformFileIdentity
{
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t modifiedNs = 0;

    bool operator==(const PlatformFileIdentity& other) const
    {
        return device == other.device && inode == other.inode && size == other.size &&
               modifiedNs == other.modifiedNs;
    }
    bool operator!=(const PlatformFileIdentity& other) const { return !(*this == other); }
};

// False when the path does not name an existing regular file (through links).
bool platformFileIdentity(const char* path, PlatformFileIdentity* identity);
