/*
 * Loads a file into a new array with a single read and hands it over only when every byte has
 * arrived; after a failure data is null and size is 0.
 */
#include "audio/AudioFileBytes.h"

#include "base/io/File.h"
#include "base/io/FileSystem.h"

#include <climits>
#include <memory>
#include <new>

bool readAudioFileBytes(const char* path, uint8_t*& data, uint32_t& size)
{
    // An array the caller still holds in data is not freed here.
    data = nullptr;
    size = 0;
    std::unique_ptr<File> file(FileSystem::instance().openFile(path, FileOpenRead));
    if (!file)
        return false;

    // One read must be able to report the whole count.
    uint64_t fileSize = file->getSize();
    if (fileSize > static_cast<uint64_t>(INT_MAX))
        return false;
    uint32_t length = static_cast<uint32_t>(fileSize);

    uint8_t* bytes = new (std::nothrow) uint8_t[length];
    if (bytes == nullptr)
        return false;
    int count = file->read(bytes, length);
    if (count < 0 || static_cast<uint32_t>(count) != length)
    {
        delete[] bytes;
        return false;
    }
    data = bytes;
    size = length;
    return true;
}
