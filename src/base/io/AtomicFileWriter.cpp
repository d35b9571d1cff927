/*
 * Drives one file replacement through open, a run of writes and commit, while m_replace does the
 * disk work. Two flags carry the state between calls: m_open lasts from a successful open until
 * commit or the first failure, and m_failed then blocks later writes and the commit. Failures that
 * m_replace reports go through reportFailure, which picks the log message by kind of failure.
 */
#include "base/io/AtomicFileWriter.h"

#include "base/Logger.h"
#include "base/io/NativeFile.h"
#include "platform/PlatformFile.h"

#include <cerrno>
#include <cstring>

AtomicFileWriter::AtomicFileWriter(const std::string& path, PlatformFileCalls& calls) : m_path(path), m_replace(calls)
{
}

bool AtomicFileWriter::open()
{
    // Drops an unfinished replacement from an earlier open. The flags then start as failed and are
    // reset only at the end, so an early return leaves a writer that refuses write and commit.
    m_replace.abandon();
    m_open = false;
    m_failed = true;
    if (!platformPathFits(m_path.c_str()))
    {
        Logger::instance()->error("Error: AtomicFileWriter::open: Cannot write '%s': %s.\n", m_path.c_str(),
                                  std::strerror(ENAMETOOLONG));
        return false;
    }
    // The target must not exist in another case: the rename would leave both files side by side.
    if (!NativeFile::checkExactCase(m_path.c_str(), true))
        return false;
    if (!m_replace.begin(m_path.c_str()))
        return reportFailure("open");
    m_open = true;
    m_failed = false;
    return true;
}

bool AtomicFileWriter::write(const void* data, uint64_t size)
{
    // A write before open or after commit also sets m_failed, so hasFailed shows the misuse.
    if (!m_open || m_failed)
    {
        m_failed = true;
        return false;
    }
    if (!m_replace.write(data, size))
    {
        m_replace.abandon();
        return reportFailure("write");
    }
    return true;
}

bool AtomicFileWriter::commit()
{
    if (!m_open || m_failed)
    {
        m_replace.abandon();
        m_open = false;
        m_failed = true;
        return false;
    }
    // A commit ends the session whatever its result: a second one takes the branch above and
    // returns false.
    m_open = false;
    if (!m_replace.commit())
        return reportFailure("commit");
    return true;
}

bool AtomicFileWriter::reportFailure(const char* method)
{
    m_failed = true;
    m_open = false;
    Logger* logger = Logger::instance();
    const char* reason = std::strerror(m_replace.getSystemError());
    const char* path = m_path.c_str();
    switch (m_replace.getFailure())
    {
    case PlatformReplaceFailure::NotRegularFile:
        logger->error("Error: '%s' is not a regular file.\n", path);
        break;
    case PlatformReplaceFailure::Link:
        logger->error("Error: '%s' is a link: it is not written through.\n", path);
        break;
    case PlatformReplaceFailure::CreateTemporary:
        logger->error("Error: AtomicFileWriter::%s: Cannot create a temporary file beside '%s': %s.\n", method, path,
                      reason);
        break;
    case PlatformReplaceFailure::Rename:
        logger->error("Error: AtomicFileWriter::%s: Cannot replace '%s': %s.\n", method, path, reason);
        break;
    // Here the new content is already in place although commit returns false, so a caller must not
    // take false to mean that the old file is still there.
    case PlatformReplaceFailure::SyncFolder:
        logger->error("Error: AtomicFileWriter::%s: '%s' was replaced, but its folder could not be synced: %s.\n",
                      method, path, reason);
        break;
    default:
        logger->error("Error: AtomicFileWriter::%s: Cannot write '%s': %s.\n", method, path, reason);
        break;
    }
    return false;
}
