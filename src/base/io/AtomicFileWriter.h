#pragma once

#include "platform/PlatformFileReplace.h"

#include <cstdint>
#include <string>

// Replaces a file without ever leaving it truncated: the data goes to a new
// temporary file beside the target, every write, the sync and the close are
// checked, and only then does the temporary file take the target's place. The
// target keeps its mode and group, a link to it stays a link, and a file the
// user may not write is refused. Failures are logged with the system's reason.
// A writer that is destroyed without a successful commit removes its temporary file.
class AtomicFileWriter
{
public:
    explicit AtomicFileWriter(const std::string& path, PlatformFileCalls& calls = PlatformFileCalls::native());
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // A target that is a link is then refused (logged), not replaced at the link's target.
    void refuseLinks() { m_replace.setFollowLinks(false); }

    // Checks the target's case on disk and whether it may be replaced, then creates the temporary file.
    bool open();
    // False when this or any earlier write failed.
    bool write(const void* data, uint64_t size);
    // Syncs, closes and renames over the target; false (target untouched) on any failure
    // before the rename.
    bool commit();

    bool hasFailed() const { return m_failed; }
    // The errno value of the last failure (ENOSPC for a full disk).
    int getSystemError() const { return m_replace.getSystemError(); }
    const std::string& getPath() const { return m_path; }
    const std::string& getTemporaryPath() const { return m_replace.getTemporaryPath(); }

private:
    bool reportFailure(const char* method);

    std::string m_path;
    PlatformFileReplace m_replace;
    bool m_open = false;
    bool m_failed = false;
};
