// Runtime-file reader on arbitrary bytes. A file the reader accepts is also printed,
// written again and read back: the writer must produce a file the reader accepts whole.

#include "synthesis/RuntimeFile.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
void print(const RuntimeData& data)
{
    data.start.print();
    data.startAlternative.print();
    data.stop.print();
    data.acceleration.print();
    data.deceleration.print();
    data.loops.print();
    data.load.print();
    data.exhaustLoops.print();
    data.exhaustLoad.print();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > UINT32_MAX)
        return 0;
    // An exactly sized copy, so that a read past the end is seen even for small inputs.
    const std::vector<uint8_t> bytes(data, data + size);
    RuntimeData container;
    const uint32_t consumed = readKvtFile(container, "fuzz.kvt", bytes.data(), static_cast<uint32_t>(size));
    if (consumed == 0)
        return 0;
    if (consumed > size)
        std::abort();
    print(container);

    const int mode = static_cast<int>(container.header.type);
    if (!container.acceleration.canWriteKvt() || !container.deceleration.canWriteKvt())
        return 0;
    const std::vector<uint8_t> image =
        buildKvtImage(mode, container.acceleration, container.deceleration, container.loops, container.start,
                      container.startAlternative, container.stop, container.load, container.fadeMaxTimeMs,
                      container.exhaustLoops, container.exhaustLoad);
    RuntimeData again;
    if (readKvtFile(again, "again.kvt", image.data(), static_cast<uint32_t>(image.size())) != image.size())
        std::abort();
    return 0;
}
