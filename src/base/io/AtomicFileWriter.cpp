#include "base/io/AtomicFileWriter.h"

#include "base/io/FileSystem.h"
#include "base/io/NativeFile.h"
#include "platform/PlatformFileSystem.h"

namespace
{
// Each write call takes a 32-bit count and answers with an int.
constexpr uint64_t kMaxChunk = 1u << 30;
}

AtomicFileWriter::AtomicFileWriter(const std::string& path)
    : m_path(path), m_temporaryPath(path + ".saving~")
{
}

AtomicFileWriter::~AtomicFileWriter()
{
    discard();
}

bool AtomicFileWriter::open()
{
    discard();
    m_failed = false;
    // The target must not exist in another case: the rename would leave both files side by side.
    if (!NativeFile::checkExactCase(m_path.c_str(), true))
    {
        m_failed = true;
        return false;
    }
    m_file = FileSystem::instance().openFile(m_temporaryPath.c_str(), FileOpenWrite);
    if (m_file == nullptr)
    {
        m_failed = true;
        return false;
    }
    return true;
}

bool AtomicFileWriter::write(const void* data, uint64_t size)
{
    if (m_file == nullptr || m_failed)
    {
        m_failed = true;
        return false;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    while (size > 0)
    {
        uint32_t chunk = static_cast<uint32_t>(size < kMaxChunk ? size : kMaxChunk);
        int written = m_file->write(bytes, chunk);
        if (written < 0 || static_cast<uint32_t>(written) != chunk)
        {
            m_failed = true;
            return false;
        }
        bytes += chunk;
        size -= chunk;
    }
    return true;
}

bool AtomicFileWriter::commit()
{
    if (m_file == nullptr || m_failed)
    {
        m_failed = true;
        discard();
        return false;
    }

    bool ok = true;
    if (m_file->isDiskFile())
    {
        NativeFile* native = static_cast<NativeFile*>(m_file);
        ok = native->flushToDisk();
        ok = native->close() && ok;
    }
    delete m_file;
    m_file = nullptr;

    if (ok)
        ok = platformRenameFile(m_temporaryPath.c_str(), m_path.c_str(), nullptr);
    if (!ok)
    {
        m_failed = true;
        platformRemoveFile(m_temporaryPath.c_str());
    }
    return ok;
}

void AtomicFileWriter::discard()
{
    if (m_file == nullptr)
        return;
    delete m_file;
    m_file = nullptr;
    platformRemoveFile(m_temporaryPath.c_str());
}
