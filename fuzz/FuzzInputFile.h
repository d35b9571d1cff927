#pragma once

// The fuzz input as a file on disk, for readers that take a path. One folder per
// process under the temporary folder, removed at exit; the harness rewrites the same
// file every run.

#include "base/io/FileSystem.h"
#include "base/io/NativeFileLoader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

class FuzzInputFile
{
public:
    // fileName: the input's name inside the folder, its extension chosen for the reader.
    explicit FuzzInputFile(const std::string& fileName)
    {
        const char* temporary = std::getenv("TMPDIR");
        std::string pattern = std::string(temporary != nullptr && *temporary != '\0' ? temporary : "/tmp") +
                              "/sonovar-fuzz-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        m_folder = pattern;
        m_path = m_folder + "/" + fileName;
        // The readers open files through the process-wide file system, as after start-up.
        FileSystem::instance().addFileLoader(new NativeFileLoader(-1, "", "", ""));
    }

    ~FuzzInputFile()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    FuzzInputFile(const FuzzInputFile&) = delete;
    FuzzInputFile& operator=(const FuzzInputFile&) = delete;

    const std::string& folder() const { return m_folder; }
    const std::string& path() const { return m_path; }

    // Writes a file beside the input, e.g. a recording a project refers to.
    bool writeBeside(const std::string& name, const uint8_t* data, size_t size) const
    {
        return writeFile(m_folder + "/" + name, data, size);
    }

    bool write(const uint8_t* data, size_t size) const { return writeFile(m_path, data, size); }

private:
    static bool writeFile(const std::string& path, const uint8_t* data, size_t size)
    {
        FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr)
            return false;
        const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
        return std::fclose(file) == 0 && written;
    }

    std::string m_folder;
    std::string m_path;
};
