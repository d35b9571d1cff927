#pragma once

#include "audio/AudioFileInfo.h"
#include "audio/IAudioBuffer.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class ISoftAudioReader;
class IStreamedAudioData;
class OggVorbisDecoder;
class SoftAudioDevice;

// A buffer of the software device. It holds decoded sounds as planar floats (channel
// after channel), keeps Ogg Vorbis files encoded with a pool of decoders that grows to
// as many voices as play the sound at once, or only points at a stream. Each new voice
// gets its own reader over it.
class SoftAudioBuffer : public IAudioBuffer
{
public:
    explicit SoftAudioBuffer(SoftAudioDevice* device);
    // Counts the buffer and its memory off the device; every reader must be gone.
    ~SoftAudioBuffer() override;
    SoftAudioBuffer(const SoftAudioBuffer&) = delete;
    SoftAudioBuffer& operator=(const SoftAudioBuffer&) = delete;

    // False when the sound cannot be held (a broken Ogg file, no memory).
    bool fill(const AudioFileInfo& info);

    // A reader for a new voice; null when there is nothing to play (no samples, or no
    // Ogg decoder could be opened). Runs on the thread that starts the voice.
    ISoftAudioReader* createReader();

    // Frame i of channel c of the buffer's format into destination[i + planeStride * c]:
    // 16-bit samples as value / 32768, unsigned 8-bit ones as (value - 128) / 128, floats
    // as they are. Other formats are left alone.
    void convertToPlanar(float* destination, const void* source, uint32_t frames, uint32_t planeStride) const;

    // Opens count more decoders over the encoded file; false at the first failure
    // (those already opened stay).
    bool openDecoders(uint32_t count);
    // A decoder back from a reader, rewound.
    void returnDecoder(OggVorbisDecoder* decoder);

    uint32_t getFormat() const override { return m_format; }
    bool isInterleaved() const override { return m_interleaved; }
    uint32_t getBytesPerFrame() const override { return m_bytesPerFrame; }
    uint32_t getSampleRate() const override { return m_sampleRate; }
    float getDurationMs() const override;
    uint32_t getSizeBytes() const override { return m_frames * m_bytesPerFrame; }
    const char* getName() const override { return m_name.c_str(); }

    uint32_t getChannels() const { return m_channels; }
    uint32_t getFrames() const { return m_frames; }
    bool isStreamed() const { return m_stream != nullptr; }
    SoftAudioDevice* getDevice() const { return m_device; }
    // Decoders opened over the encoded file so far.
    uint32_t getDecodersOpened();

private:
    bool fillEncoded(const AudioFileInfo& info);
    bool fillDecoded(const AudioFileInfo& info);
    bool openDecodersLocked(uint32_t count);

    uint32_t m_format = 0;
    bool m_interleaved = false;
    uint32_t m_sampleRate = 0;
    uint32_t m_bytesPerFrame = 0;
    uint32_t m_frames = 0;
    uint32_t m_channels = 0;
    uint32_t m_memoryBytes = 0;
    std::string m_name;
    SoftAudioDevice* m_device;
    std::unique_ptr<float[]> m_samples;
    IStreamedAudioData* m_stream = nullptr;
    std::unique_ptr<uint8_t[]> m_encoded;
    uint32_t m_encodedBytes = 0;

    // Every decoder opened, and those not in use by a reader. The free list keeps room
    // for all of them, so that a reader ending on the output thread never allocates.
    std::vector<std::unique_ptr<OggVorbisDecoder>> m_decoders;
    std::vector<OggVorbisDecoder*> m_pool;
    uint32_t m_decodersOpened = 0;
    std::mutex m_poolLock;
};
