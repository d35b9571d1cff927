#pragma once

#include "audio/IMediaMetaData.h"
#include "audio/IStreamedAudioData.h"

#include <FLAC/stream_decoder.h>

#include <cstdint>
#include <memory>
#include <string>

class File;

// Decodes a FLAC file to planar float samples, frame by frame: loadFlac reads
// the whole file through it, and as streamed data it feeds a buffer block by
// block. Only one or two channels are produced: a stream with more gives its
// first two.
class AudioLoaderFlac : public IStreamedAudioData, public IMediaMetaData
{
public:
    // Frames per channel asked for in one request.
    static constexpr uint32_t kBlockFrames = 4608;

    AudioLoaderFlac();
    ~AudioLoaderFlac() override;
    AudioLoaderFlac(const AudioLoaderFlac&) = delete;
    AudioLoaderFlac& operator=(const AudioLoaderFlac&) = delete;

    // Opens path through the process-wide FileSystem and reads the metadata.
    bool open(const char* path);

    uint32_t getSampleRate() const { return m_sampleRate; }
    uint32_t getChannels() const { return m_channels; }
    uint32_t getBitsPerSample() const { return m_bitsPerSample; }
    // As the stream information states it; 0 when the stream does not say.
    uint64_t getTotalFrames() const { return m_totalFrames; }

    // Up to wanted frames per channel, planar: channel c starts at
    // target + c * wanted. Frames delivered; 0 at the end of the stream.
    uint32_t readFrames(float* target, uint32_t wanted);

    uint32_t getBlockSize() override;
    void start() override {}
    void stop() override {}
    uint32_t read(uint32_t bytes, void* buffer, bool* ended) override;
    void reset() override;

    const char* getArtist() override { return m_artist.c_str(); }
    const char* getAlbum() override { return m_album.c_str(); }
    const char* getTitle() override { return m_title.c_str(); }

private:
    static FLAC__StreamDecoderReadStatus readCallback(const FLAC__StreamDecoder* decoder, FLAC__byte buffer[],
                                                      size_t* bytes, void* client);
    static FLAC__StreamDecoderSeekStatus seekCallback(const FLAC__StreamDecoder* decoder, FLAC__uint64 offset,
                                                      void* client);
    static FLAC__StreamDecoderTellStatus tellCallback(const FLAC__StreamDecoder* decoder, FLAC__uint64* offset,
                                                      void* client);
    static FLAC__StreamDecoderLengthStatus lengthCallback(const FLAC__StreamDecoder* decoder,
                                                          FLAC__uint64* length, void* client);
    static FLAC__bool eofCallback(const FLAC__StreamDecoder* decoder, void* client);
    static FLAC__StreamDecoderWriteStatus writeCallback(const FLAC__StreamDecoder* decoder, const FLAC__Frame* frame,
                                                        const FLAC__int32* const buffer[], void* client);
    static void metadataCallback(const FLAC__StreamDecoder* decoder, const FLAC__StreamMetadata* metadata,
                                 void* client);
    static void errorCallback(const FLAC__StreamDecoder* decoder, FLAC__StreamDecoderErrorStatus status,
                              void* client);

    FLAC__StreamDecoderWriteStatus writeFrame(const FLAC__Frame* frame, const FLAC__int32* const buffer[]);
    void readComments(const FLAC__StreamMetadata_VorbisComment& comments);
    bool reserveOverflow(uint32_t frames);
    void closeDecoder();

    std::unique_ptr<File> m_file;
    FLAC__StreamDecoder* m_decoder = nullptr;
    uint32_t m_sampleRate = 0;
    uint32_t m_channels = 0;
    uint32_t m_bitsPerSample = 0;
    uint64_t m_totalFrames = 0;

    // Where the write callback delivers while a read is under way.
    float* m_target = nullptr;
    uint32_t m_wanted = 0;
    uint32_t m_delivered = 0;

    // The part of the last decoded frame that did not fit the target, planar
    // (channel c at c * m_overflowFrames).
    std::unique_ptr<float[]> m_overflow;
    uint32_t m_overflowCapacity = 0;  // floats
    uint32_t m_overflowFrames = 0;
    uint32_t m_overflowPosition = 0;

    std::string m_artist;
    std::string m_album;
    std::string m_title;
};
