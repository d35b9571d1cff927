// Project-file reader on arbitrary bytes, given to it as a file. The input's size picks
// the mode, so that an input is a plain project file. Recordings that the seeds name
// lie beside it.

#include "FuzzInputFile.h"

#include "synthesis/ProjectData.h"
#include "synthesis/ProjectFile.h"

#include <cstdint>
#include <string>

namespace
{
std::string le16(uint16_t value)
{
    return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

std::string le32(uint32_t value)
{
    return le16(static_cast<uint16_t>(value)) + le16(static_cast<uint16_t>(value >> 16));
}

// A mono 16-bit 44100 Hz WAV of a slow saw.
std::string recording(uint32_t frames)
{
    std::string samples;
    for (uint32_t i = 0; i < frames; ++i)
        samples += le16(static_cast<uint16_t>(i * 97));
    const std::string format = le16(1) + le16(1) + le32(44100) + le32(88200) + le16(2) + le16(16);
    const std::string chunks = "fmt " + le32(16) + format + "data" + le32(static_cast<uint32_t>(samples.size())) +
                               samples;
    return "RIFF" + le32(static_cast<uint32_t>(4 + chunks.size())) + "WAVE" + chunks;
}

const FuzzInputFile& input()
{
    static const FuzzInputFile file("project.kvtp");
    static const bool recordingsWritten = [] {
        bool written = true;
        for (const char* name : {"ramp.wav", "loop.wav", "start.wav"})
        {
            const std::string bytes = recording(name[0] == 'r' ? 4000 : 400);
            written = file.writeBeside(name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) && written;
        }
        return written;
    }();
    (void)recordingsWritten;
    return file;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const FuzzInputFile& file = input();
    if (!file.write(data, size))
        return 0;
    ProjectData project;
    loadKVTP(file.path(), static_cast<int>(size % 3), false, project);
    return 0;
}
