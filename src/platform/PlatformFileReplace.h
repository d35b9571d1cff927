#pragma once

#include "platform/PlatformFileCalls.h"

#include <cstdint>
#include <string>

// The step of a replacement that failed.
enum class PlatformReplaceFailure
{
    None,
    Target,           // the target cannot be examined (a folder on the way is missing, a link loop, ...)
    NotRegularFile,   // the target is a folder, a pipe, a device
    Link,             // the target is a link, and links are not followed
    ReadOnly,         // the target may not be written
    CreateTemporary,  // no temporary file could be made beside the target
    Write,
    Permissions,      // the target's mode could not be given to the new file
    Sync,             // the data may not have reached the disk (sync or close failed)
    Rename,
    SyncFolder,       // the target was replaced, but the folder entry may not have reached the disk
};

// Replaces a file in one step, as an in-place write would change it but never leaving
// it half written. The data goes to a new temporary file beside the target, created
// exclusively and never through a link, readable by its owner only until complete;
// the commit gives it the target's mode and group, syncs it, renames it over the target
// and syncs the folder. A target that is a link is replaced at the link's target, so the
// link stays a link. A replacement dropped without a commit removes its temporary file.
class PlatformFileReplace
{
public:
    explicit PlatformFileReplace(PlatformFileCalls& calls = PlatformFileCalls::native());
    ~PlatformFileReplace();
    PlatformFileReplace(const PlatformFileReplace&) = delete;
    PlatformFileReplace& operator=(const PlatformFileReplace&) = delete;

    // Off: a target that is a link (dangling or not) is refused, not replaced at the
    // link's target. On by default.
    void setFollowLinks(bool follow) { m_followLinks = follow; }

    // Examines the target (it need not exist) and creates the temporary file.
    bool begin(const char* path);
    // Every byte or nothing; false after any failure.
    bool write(const void* data, uint64_t bytes);
    bool commit();
    // Closes and removes the temporary file; the target stays as it was.
    void abandon();

    PlatformReplaceFailure getFailure() const { return m_failure; }
    // The errno value of the failure (EACCES for a target without write permission).
    int getSystemError() const { return m_systemError; }
    // The file that is replaced: the path given, or where its links lead.
    const std::string& getTargetPath() const { return m_target; }
    // The temporary file's path, also after it was renamed or removed.
    const std::string& getTemporaryPath() const { return m_temporary; }

private:
    bool fail(PlatformReplaceFailure failure, int systemError);
    bool resolveTarget(const std::string& path);
    bool createTemporary();
    bool syncFolder();

    PlatformFileCalls& m_calls;
    std::string m_target;
    std::string m_temporary;
    int m_handle = -1;
    bool m_temporaryOnDisk = false;
    bool m_targetExists = false;
    bool m_followLinks = true;
    unsigned m_targetMode = 0;
    unsigned m_targetOwner = 0;
    unsigned m_targetGroup = 0;
    PlatformReplaceFailure m_failure = PlatformReplaceFailure::None;
    int m_systemError = 0;
};
