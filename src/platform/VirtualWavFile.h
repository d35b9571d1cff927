#pragma once

#include "platform/AudioStreamFormat.h"
#include "platform/PlatformFile.h"

#include <cstdint>
#include <string>

// A WAV file written while it grows: its header is brought up to date after every
// append, so the file is complete whenever the writer stops (PCM or IEEE float).
class VirtualWavFile
{
public:
    explicit VirtualWavFile(std::string path) : m_path(std::move(path)) {}
    ~VirtualWavFile();
    VirtualWavFile(const VirtualWavFile&) = delete;
    VirtualWavFile& operator=(const VirtualWavFile&) = delete;

    // Appends interleaved frames in `format`. The first call creates the file with that
    // format; later frames in another format are dropped. False once writing failed.
    bool append(const AudioStreamFormat& format, const uint8_t* bytes, uint32_t size);

private:
    bool writeAt(uint64_t position, const void* bytes, uint32_t size);

    std::string m_path;
    PlatformFileHandle m_handle = kInvalidPlatformFileHandle;
    AudioStreamFormat m_format;
    uint64_t m_dataBytes = 0;
    bool m_failed = false;
};
