#include "base/io/FileCopy.h"

#include "base/Logger.h"
#include "base/io/AtomicFileWriter.h"
#include "base/io/FileUtil.h"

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
    const std::unique_ptr<uint8_t[]> owned(data);
    AtomicFileWriter copy(copyPath);
    copy.refuseLinks();
    return copy.open() && copy.write(owned.get(), size) && copy.commit();
}
