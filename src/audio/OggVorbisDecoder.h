#pragma once

#include <cstdint>
#include <memory>

struct stb_vorbis;

// An Ogg Vorbis decoder over a whole file held in memory. The bytes are read
// in place, so they must outlive the decoder (or its next open). Frame
// positions and counts are per channel: a stereo frame is two samples.
class OggVorbisDecoder
{
public:
    OggVorbisDecoder() = default;
    ~OggVorbisDecoder() { close(); }
    OggVorbisDecoder(const OggVorbisDecoder&) = delete;
    OggVorbisDecoder& operator=(const OggVorbisDecoder&) = delete;

    // Closes what was open first. False when the bytes do not start an Ogg Vorbis
    // stream, or when its headers claim more than they hold or than a decoder may take.
    bool open(const uint8_t* bytes, uint32_t size);
    void close();
    bool isOpen() const { return m_handle != nullptr; }

    // The stream's length in frames; 0 when it cannot be determined.
    uint32_t getLengthFrames();
    uint32_t getChannels() const { return m_channels; }
    uint32_t getSampleRate() const { return m_sampleRate; }

    bool seekToStart();
    // Sample-exact: the next read starts with this frame.
    bool seekToFrame(uint32_t frame);

    // Up to frames frames into buffer, interleaved with the given number of
    // channels: the stream's first channels, silence for channels it lacks.
    // Frames read; 0 at the end.
    uint32_t readInterleaved(float* buffer, uint32_t channels, uint32_t frames);
    // Up to frames frames, channel c into planes[c] for c < channels, as above.
    uint32_t readPlanar(float* const* planes, uint32_t channels, uint32_t frames);

private:
    // Everything the decoder allocates lives here.
    std::unique_ptr<char[]> m_memory;
    stb_vorbis* m_handle = nullptr;
    uint32_t m_channels = 0;
    uint32_t m_sampleRate = 0;
};
