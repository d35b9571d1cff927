#pragma once

#include <cstdint>
#include <string>

class File;

// Replaces a file without ever leaving it truncated: the data goes to a
// temporary file beside the target, every write and the close are checked,
// and only then is the temporary file renamed over the target. A writer that
// is destroyed without a successful commit removes its temporary file.
class AtomicFileWriter
{
public:
    explicit AtomicFileWriter(const std::string& path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Checks the target's case on disk and opens the temporary file through the file system.
    bool open();
    // False when this or any earlier write failed or was short.
    bool write(const void* data, uint64_t size);
    // Flushes, closes and renames over the target; false (target untouched) on any failure.
    bool commit();

    bool hasFailed() const { return m_failed; }
    const std::string& getPath() const { return m_path; }
    const std::string& getTemporaryPath() const { return m_temporaryPath; }

private:
    void discard();

    std::string m_path;
    std::string m_temporaryPath;
    File* m_file = nullptr;
    bool m_failed = false;
};
