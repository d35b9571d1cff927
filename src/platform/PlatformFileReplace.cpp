#include "platform/PlatformFileReplace.h"

#include "platform/PlatformPath.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// As many links as the kernel follows in one path.
constexpr int kMaxLinks = 40;
constexpr int kNameAttempts = 64;
// Short, so that a target whose own name is near the 255-byte limit still has a
// temporary file beside it; hidden, so that folder listings skip it.
constexpr char kTemporaryPrefix[] = ".sonovar-";
constexpr int kRandomCharacters = 8;

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string inFolder(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string randomName()
{
    static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[kRandomCharacters] = {};
    if (getrandom(bytes, sizeof(bytes), 0) != static_cast<ssize_t>(sizeof(bytes)))
    {
        // No entropy at hand: the exclusive create still refuses any name taken.
        static unsigned counter = 0;
        const unsigned seed = static_cast<unsigned>(getpid()) * 2654435761u + ++counter;
        for (int i = 0; i < kRandomCharacters; ++i)
            bytes[i] = static_cast<unsigned char>(seed >> (i * 3));
    }
    std::string name = kTemporaryPrefix;
    for (unsigned char byte : bytes)
        name += kAlphabet[byte % (sizeof(kAlphabet) - 1)];
    return name;
}

// The permission bits a newly created file does not get: the process's umask, read
// without changing it (setting it to read it back would race with other threads).
mode_t creationMask()
{
    mode_t mask = 022;
    if (FILE* status = std::fopen("/proc/self/status", "re"))
    {
        char line[256];
        while (std::fgets(line, sizeof(line), status) != nullptr)
        {
            unsigned value = 0;
            if (std::sscanf(line, "Umask: %o", &value) == 1)
            {
                mask = static_cast<mode_t>(value & 0777);
                break;
            }
        }
        std::fclose(status);
    }
    return mask;
}
}

PlatformFileReplace::PlatformFileReplace(PlatformFileCalls& calls) : m_calls(calls)
{
}

PlatformFileReplace::~PlatformFileReplace()
{
    abandon();
}

bool PlatformFileReplace::fail(PlatformReplaceFailure failure, int systemError)
{
    m_failure = failure;
    m_systemError = systemError;
    return false;
}

bool PlatformFileReplace::begin(const char* path)
{
    abandon();
    m_temporary.clear();
    m_failure = PlatformReplaceFailure::None;
    m_systemError = 0;
    if (path == nullptr || *path == '\0')
        return fail(PlatformReplaceFailure::Target, ENOENT);
    if (!resolveTarget(platformNativePath(path)))
        return false;
    return createTemporary();
}

bool PlatformFileReplace::resolveTarget(const std::string& path)
{
    std::string current = path;
    m_targetExists = false;
    for (int links = 0;; ++links)
    {
        struct stat info;
        if (lstat(current.c_str(), &info) != 0)
        {
            // A missing file is created; anything else that keeps it from being examined is a failure.
            if (errno != ENOENT)
                return fail(PlatformReplaceFailure::Target, errno);
            break;
        }
        if (!S_ISLNK(info.st_mode))
        {
            if (!S_ISREG(info.st_mode))
                return fail(PlatformReplaceFailure::NotRegularFile, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
            m_targetExists = true;
            m_targetMode = static_cast<unsigned>(info.st_mode & 07777);
            m_targetOwner = static_cast<unsigned>(info.st_uid);
            m_targetGroup = static_cast<unsigned>(info.st_gid);
            break;
        }
        if (!m_followLinks)
            return fail(PlatformReplaceFailure::Link, ELOOP);
        if (links == kMaxLinks)
            return fail(PlatformReplaceFailure::Target, ELOOP);
        char link[PATH_MAX];
        const ssize_t length = readlink(current.c_str(), link, sizeof(link));
        if (length < 0)
            return fail(PlatformReplaceFailure::Target, errno);
        if (static_cast<size_t>(length) >= sizeof(link))
            return fail(PlatformReplaceFailure::Target, ENAMETOOLONG);
        const std::string destination(link, static_cast<size_t>(length));
        current = destination[0] == '/' ? destination : inFolder(folderOf(current), destination);
    }
    m_target = current;

    // As an in-place write would be refused: a file without any write permission is
    // read-only (even to a process that could override that), and otherwise the
    // process's own rights decide.
    if (m_targetExists)
    {
        if ((m_targetMode & 0222) == 0)
            return fail(PlatformReplaceFailure::ReadOnly, EACCES);
        if (faccessat(AT_FDCWD, m_target.c_str(), W_OK, AT_EACCESS) != 0)
            return fail(PlatformReplaceFailure::ReadOnly, errno);
    }
    return true;
}

bool PlatformFileReplace::createTemporary()
{
    const std::string folder = folderOf(m_target);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt)
    {
        const std::string candidate = inFolder(folder, randomName());
        const int handle =
            m_calls.openFile(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (handle >= 0)
        {
            m_handle = handle;
            m_temporary = candidate;
            m_temporaryOnDisk = true;
            return true;
        }
        // Taken (by another save, or by anything planted there): try another name.
        if (errno != EEXIST)
            return fail(PlatformReplaceFailure::CreateTemporary, errno);
    }
    return fail(PlatformReplaceFailure::CreateTemporary, EEXIST);
}

bool PlatformFileReplace::write(const void* data, uint64_t bytes)
{
    if (m_handle < 0 || m_failure != PlatformReplaceFailure::None)
        return false;
    const char* in = static_cast<const char*>(data);
    while (bytes > 0)
    {
        const size_t chunk = bytes > static_cast<uint64_t>(SSIZE_MAX) ? static_cast<size_t>(SSIZE_MAX)
                                                                       : static_cast<size_t>(bytes);
        const ssize_t written = m_calls.writeFile(m_handle, in, chunk);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return fail(PlatformReplaceFailure::Write, errno);
        }
        // No progress and no error: give up rather than spin.
        if (written == 0)
            return fail(PlatformReplaceFailure::Write, EIO);
        in += written;
        bytes -= static_cast<uint64_t>(written);
    }
    return true;
}

bool PlatformFileReplace::commit()
{
    if (m_handle < 0 || m_failure != PlatformReplaceFailure::None)
    {
        if (m_failure == PlatformReplaceFailure::None)
            fail(PlatformReplaceFailure::CreateTemporary, EBADF);
        abandon();
        return false;
    }

    mode_t mode = static_cast<mode_t>(0666 & ~creationMask());
    if (m_targetExists)
    {
        mode = static_cast<mode_t>(m_targetMode);
        struct stat own;
        if (fstat(m_handle, &own) == 0 && (own.st_uid != m_targetOwner || own.st_gid != m_targetGroup))
        {
            // The owner only where the process may give files away; the group where it
            // belongs to it. Neither is a reason to refuse the save.
            if (m_calls.changeOwner(m_handle, m_targetOwner, m_targetGroup) != 0 && own.st_gid != m_targetGroup)
                m_calls.changeOwner(m_handle, static_cast<uid_t>(-1), m_targetGroup);
        }
    }
    // After the owner: changing the owner may clear set-id bits.
    if (m_calls.changeMode(m_handle, mode) != 0)
    {
        fail(PlatformReplaceFailure::Permissions, errno);
        abandon();
        return false;
    }
    if (m_calls.syncFile(m_handle) != 0)
    {
        fail(PlatformReplaceFailure::Sync, errno);
        abandon();
        return false;
    }
    const int handle = m_handle;
    m_handle = -1;
    if (m_calls.closeFile(handle) != 0)
    {
        fail(PlatformReplaceFailure::Sync, errno);
        abandon();
        return false;
    }
    if (m_calls.renameFile(m_temporary.c_str(), m_target.c_str()) != 0)
    {
        fail(PlatformReplaceFailure::Rename, errno);
        abandon();
        return false;
    }
    m_temporaryOnDisk = false;
    return syncFolder();
}

bool PlatformFileReplace::syncFolder()
{
    std::string folder = folderOf(m_target);
    if (folder.empty())
        folder = ".";
    const int handle = m_calls.openFile(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (handle < 0)
        return fail(PlatformReplaceFailure::SyncFolder, errno);
    const bool synced = m_calls.syncFile(handle) == 0;
    const int syncError = errno;
    m_calls.closeFile(handle);
    return synced ? true : fail(PlatformReplaceFailure::SyncFolder, syncError);
}

void PlatformFileReplace::abandon()
{
    if (m_handle >= 0)
    {
        m_calls.closeFile(m_handle);
        m_handle = -1;
    }
    if (m_temporaryOnDisk)
    {
        m_calls.removeFile(m_temporary.c_str());
        m_temporaryOnDisk = false;
    }
}
