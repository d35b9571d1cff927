/*
 * Writes one sound to disk, either byte for byte or as raw samples behind a 44-byte header built
 * here. Sizes are checked before the file is opened, so a refused sound leaves an existing file
 * alone. After that one flag carries the result through open, write and commit, and the first
 * failure skips the rest.
 */
#include "sonovar/frame/logic/SoundFileWriter.h"

#include "base/Logger.h"
#include "base/io/AtomicFileWriter.h"
#include "base/io/FileSystem.h"
#include "platform/PlatformError.h"

#include <cstring>

namespace
{
void appendU16(std::string& out, uint16_t value)
{
    // Low byte first, as WAV wants it, whatever the machine's own order: 44100 (0xAC44) goes out
    // as 44 AC.
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

void appendU32(std::string& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

bool isWavImage(const void* data, uint32_t byteCount)
{
    return byteCount >= 4 && std::memcmp(data, "RIFF", 4) == 0;
}
}

std::string makeWavHeader(uint32_t sampleCount)
{
    const uint32_t dataBytes = 2 * sampleCount;
    std::string header = "RIFF";
    // The RIFF size leaves out the first 8 bytes of the file: 100 samples give 200 data bytes and
    // a size of 236.
    appendU32(header, kWavHeaderBytes - 8 + dataBytes);
    header += "WAVEfmt ";
    appendU32(header, 16);
    appendU16(header, 1);  // PCM
    appendU16(header, 1);  // mono
    appendU32(header, 44100);
    appendU32(header, 88200);  // bytes per second
    appendU16(header, 2);      // bytes per frame
    appendU16(header, 16);     // bits per sample
    header += "data";
    appendU32(header, dataBytes);
    return header;
}

bool writeSoundFile(bool isOgg, const void* data, uint32_t sampleCount, uint32_t byteCount, const std::string& path)
{
    Logger* logger = Logger::instance();
    if (data == nullptr)
    {
        logger->error("Error: writeSoundFile: No sound data for '%s'.\n", path.c_str());
        return false;
    }
    // Such data carries its own sizes, so sampleCount is not looked at. The test below counts in
    // 64 bits, where 0x80000000 samples cannot wrap to 0 bytes.
    const bool asIs = isOgg || isWavImage(data, byteCount);
    // The samples must lie in the data, and the RIFF size must fit its field.
    if (!asIs && (uint64_t{sampleCount} * 2 > byteCount ||
                  uint64_t{sampleCount} * 2 + kWavHeaderBytes - 8 > 0xFFFFFFFFull))
    {
        logger->error("Error: writeSoundFile: %u samples do not fit in %u bytes of data for '%s'.\n", sampleCount,
                      byteCount, path.c_str());
        return false;
    }

    AtomicFileWriter file(path);
    file.refuseLinks();
    bool written = file.open();
    if (written && asIs)
    {
        written = file.write(data, byteCount);
    }
    else if (written)
    {
        const std::string header = makeWavHeader(sampleCount);
        written = file.write(header.data(), header.size()) && file.write(data, uint64_t{sampleCount} * 2);
    }
    written = written && file.commit();
    if (!written && platformErrorFromErrno(file.getSystemError()) == PlatformError::DiskFull)
        FileSystem::instance().reportError(path.c_str(), 1);
    return written;
}
