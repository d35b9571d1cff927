// Ogg Vorbis loader (kept encoded, measured by the decoder) on arbitrary bytes, given
// to it as a file.

#include "FuzzInputFile.h"

#include "audio/AudioFileLoader.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzInputFile input("input.ogg");
    if (!input.write(data, size))
        return 0;
    AudioFileInfo info;
    loadEncodedFile(input.path().c_str(), info);
    return 0;
}
