/*
 * Decodes FLAC through libFLAC, whose callbacks pull bytes from a File and hand back one decoded
 * frame at a time. The metadata callbacks run during open and store the channel count, which fixes
 * each later buffer layout; while it is 0, reads give nothing. readFrames steps the decoder, and
 * writeFrame splits each frame between the caller's buffer and an overflow that the next read
 * empties first. A seek to the start leaves its frame in that same overflow. loadFlac drives this
 * path with a local loader and joins the blocks into one planar array.
 */
#include "audio/AudioLoaderFlac.h"

#include "audio/AudioFileLoader.h"
#include "audio/AudioFormat.h"

#include "base/Logger.h"
#include "base/Utf8Util.h"
#include "base/io/File.h"
#include "base/io/FileSystem.h"

#include <strings.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace
{
// The largest decoded sound loadFlac takes, in bytes of floats.
constexpr uint64_t kMaxDecodedBytes = 0x80000000ull;

// True when text is well-formed UTF-8 up to its terminating NUL.
bool isUtf8(const char* text)
{
    while (*text != '\0')
    {
        uint32_t length = utf8SequenceLength(text);
        // A length of 0 marks a malformed sequence. An empty text never gets here and counts as
        // UTF-8.
        if (length == 0)
            return false;
        text += length;
    }
    return true;
}

// Sets value from a comment "KEY=value" whose key matches prefix ("KEY=") in
// any case. Tags that are not UTF-8 are taken as Latin-1.
bool takeTag(const char* comment, const char* prefix, std::string& value)
{
    size_t prefixLength = strlen(prefix);
    // The prefix includes the equals sign, so "ARTISTS=x" does not match "ARTIST=". A match
    // replaces the old value, even with an empty one.
    if (strncasecmp(comment, prefix, prefixLength) != 0)
        return false;
    const char* text = comment + prefixLength;
    if (isUtf8(text))
        value = text;
    else
        latin1ToUtf8(text, value);
    return true;
}
} // namespace

AudioLoaderFlac::AudioLoaderFlac() = default;

AudioLoaderFlac::~AudioLoaderFlac()
{
    closeDecoder();
}

void AudioLoaderFlac::closeDecoder()
{
    // Deleting also finishes an initialised decoder. The pointer is cleared afterwards so that a
    // second call, from open or the destructor, does nothing.
    if (m_decoder != nullptr)
        FLAC__stream_decoder_delete(m_decoder);
    m_decoder = nullptr;
}

bool AudioLoaderFlac::open(const char* path)
{
    // The old decoder goes before its file is replaced, since its callbacks read through m_file.
    // Clearing the fields keeps a failed open from showing the previous file's values.
    closeDecoder();
    m_sampleRate = m_channels = m_bitsPerSample = 0;
    m_totalFrames = 0;
    m_overflowFrames = m_overflowPosition = 0;
    m_artist.clear();
    m_album.clear();
    m_title.clear();
    m_file.reset(FileSystem::instance().openFile(path, FileOpenRead));
    if (!m_file)
        return false;
    m_decoder = FLAC__stream_decoder_new();
    if (m_decoder == nullptr)
        return false;

    // Both calls must come before the init, as libFLAC refuses them on an initialised decoder.
    // Comment blocks are skipped by default, so without the second call the tags would stay empty.
    FLAC__stream_decoder_set_metadata_respond(m_decoder, FLAC__METADATA_TYPE_STREAMINFO);
    FLAC__stream_decoder_set_metadata_respond(m_decoder, FLAC__METADATA_TYPE_VORBIS_COMMENT);
    FLAC__StreamDecoderInitStatus status = FLAC__stream_decoder_init_stream(
        m_decoder, readCallback, seekCallback, tellCallback, lengthCallback, eofCallback, writeCallback,
        metadataCallback, errorCallback, this);
    // Metadata is read here so that rate, channels and length are known when open returns. On
    // failure the null decoder makes later reads return 0.
    if (status != FLAC__STREAM_DECODER_INIT_STATUS_OK ||
        !FLAC__stream_decoder_process_until_end_of_metadata(m_decoder))
    {
        closeDecoder();
        return false;
    }
    return true;
}

uint32_t AudioLoaderFlac::readFrames(float* target, uint32_t wanted)
{
    if (m_decoder == nullptr || m_channels == 0 || wanted == 0)
        return 0;

    // What is left of the last frame comes first.
    uint32_t fromOverflow = std::min(wanted, m_overflowFrames - m_overflowPosition);
    // Planes in the overflow lie m_overflowFrames apart, those in the target wanted apart, so each
    // channel is copied separately.
    for (uint32_t c = 0; c < m_channels && fromOverflow > 0; ++c)
    {
        memcpy(target + static_cast<size_t>(c) * wanted,
               m_overflow.get() + static_cast<size_t>(c) * m_overflowFrames + m_overflowPosition,
               fromOverflow * sizeof(float));
    }
    m_overflowPosition += fromOverflow;
    // If the loop below decodes anything, the request exceeded the overflow and it is now empty,
    // so writeFrame may overwrite it.
    if (m_overflowPosition == m_overflowFrames)
        m_overflowFrames = m_overflowPosition = 0;

    m_target = target;
    m_wanted = wanted;
    m_delivered = fromOverflow;
    // Each step may deliver a frame, part of one or nothing, so the count decides. With 4608
    // wanted and frames of 4096, the first gives 4096 and the second 512, leaving 3584 in the
    // overflow for the next call.
    while (m_delivered < wanted)
    {
        // Beyond READ_FRAME the decoder has ended or failed and gives no more frames.
        if (FLAC__stream_decoder_get_state(m_decoder) > FLAC__STREAM_DECODER_READ_FRAME)
            break;
        if (!FLAC__stream_decoder_process_single(m_decoder))
            break;
    }
    uint32_t delivered = m_delivered;
    // The target belongs to the caller and is valid only during this call. With it null, a frame
    // decoded by a later seek goes to the overflow instead.
    m_target = nullptr;
    m_wanted = 0;
    m_delivered = 0;
    return delivered;
}

uint32_t AudioLoaderFlac::getBlockSize()
{
    // Stereo gives 2 * 4608 * 4 = 36864 bytes, mono 18432, and 0 before the metadata is known.
    return m_channels * kBlockFrames * static_cast<uint32_t>(sizeof(float));
}

uint32_t AudioLoaderFlac::read(uint32_t bytes, void* buffer, bool* ended)
{
    if (m_channels == 0)
        return 0;
    // Bytes that do not fill a whole frame are left unused: 1003 bytes in stereo ask for 125
    // frames, or 1000 bytes. The second plane starts at this count even when fewer frames arrive.
    uint32_t wanted = bytes / m_channels / static_cast<uint32_t>(sizeof(float));
    if (wanted == 0)
        return 0;
    uint32_t frames = readFrames(static_cast<float*>(buffer), wanted);
    // A short read at the end does not set the flag; the following read, which gets no frames,
    // does. The flag is not cleared here.
    if (frames == 0 && ended != nullptr)
        *ended = true;
    return frames * m_channels * static_cast<uint32_t>(sizeof(float));
}

void AudioLoaderFlac::reset()
{
    // Frames left from the old position must not be played after the rewind.
    m_overflowFrames = m_overflowPosition = 0;
    if (m_decoder == nullptr)
        return;
    // The seek hands the frame at sample 0 to the write callback, which, with
    // no target set, keeps it in the overflow for the next read.
    if (FLAC__stream_decoder_seek_absolute(m_decoder, 0))
        return;
    // A failed seek leaves the decoder unusable until it is reset, which
    // rewinds the input and reads the metadata again.
    m_overflowFrames = m_overflowPosition = 0;
    if (FLAC__stream_decoder_reset(m_decoder))
        FLAC__stream_decoder_process_until_end_of_metadata(m_decoder);
}

bool AudioLoaderFlac::reserveOverflow(uint32_t frames)
{
    uint64_t floats = static_cast<uint64_t>(frames) * m_channels;
    // The buffer only grows. Growing discards its contents, so callers must have no unread frames
    // in it.
    if (floats <= m_overflowCapacity)
        return true;
    if (floats > UINT32_MAX)
        return false;
    float* grown = new (std::nothrow) float[floats];
    if (grown == nullptr)
        return false;
    m_overflow.reset(grown);
    m_overflowCapacity = static_cast<uint32_t>(floats);
    return true;
}

FLAC__StreamDecoderWriteStatus AudioLoaderFlac::writeFrame(const FLAC__Frame* frame,
                                                           const FLAC__int32* const buffer[])
{
    uint32_t frameFrames = frame->header.blocksize;
    uint32_t frameChannels = frame->header.channels;
    if (m_channels == 0 || frameChannels == 0)
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    uint32_t bits = frame->header.bits_per_sample != 0 ? frame->header.bits_per_sample : m_bitsPerSample;
    // Maps the signed integer range to -1 up to just below 1: for 16 bits the factor is 1/32768,
    // so -32768 becomes -1.0 and 16384 becomes 0.5.
    float scale = static_cast<float>(std::ldexp(1.0, 1 - static_cast<int>(bits)));

    uint32_t toTarget = 0;
    // Without a target, as during a seek, toTarget stays 0 and the whole frame goes to the
    // overflow.
    if (m_target != nullptr)
        toTarget = std::min(m_wanted - m_delivered, frameFrames);
    uint32_t rest = frameFrames - toTarget;
    // Aborting makes the decoder step fail, which ends the loop in readFrames with the frames
    // delivered so far.
    if (rest > 0 && !reserveOverflow(rest))
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;

    // Runs over the produced channels, so further channels of the frame are ignored.
    for (uint32_t c = 0; c < m_channels; ++c)
    {
        // A mono frame in a stereo stream repeats its one channel.
        const FLAC__int32* source = buffer[std::min(c, frameChannels - 1)];
        if (toTarget > 0)
        {
            float* out = m_target + static_cast<size_t>(c) * m_wanted + m_delivered;
            for (uint32_t i = 0; i < toTarget; ++i)
                out[i] = static_cast<float>(source[i]) * scale;
        }
        if (rest > 0)
        {
            // The planes are packed rest frames apart, which has to match the m_overflowFrames set
            // below.
            float* spill = m_overflow.get() + static_cast<size_t>(c) * rest;
            for (uint32_t i = 0; i < rest; ++i)
                spill[i] = static_cast<float>(source[toTarget + i]) * scale;
        }
    }
    m_delivered += toTarget;
    if (rest > 0)
    {
        m_overflowFrames = rest;
        m_overflowPosition = 0;
    }
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void AudioLoaderFlac::readComments(const FLAC__StreamMetadata_VorbisComment& comments)
{
    for (FLAC__uint32 i = 0; i < comments.num_comments; ++i)
    {
        const FLAC__StreamMetadata_VorbisComment_Entry& entry = comments.comments[i];
        if (entry.entry == nullptr)
            continue;
        // The entry carries a NUL after its length; a copy keeps it bounded anyway.
        std::string comment(reinterpret_cast<const char*>(entry.entry), entry.length);
        // A key that occurs more than once keeps its last value, as each match overwrites the
        // field.
        if (!takeTag(comment.c_str(), "ARTIST=", m_artist) && !takeTag(comment.c_str(), "ALBUM=", m_album))
            takeTag(comment.c_str(), "TITLE=", m_title);
    }
}

FLAC__StreamDecoderReadStatus AudioLoaderFlac::readCallback(const FLAC__StreamDecoder*, FLAC__byte buffer[],
                                                            size_t* bytes, void* client)
{
    auto* self = static_cast<AudioLoaderFlac*>(client);
    // The file reports its count as an int, so the request is capped to what one can hold; the
    // decoder asks again for more.
    uint32_t wanted = static_cast<uint32_t>(std::min<size_t>(*bytes, INT_MAX));
    int count = self->m_file->read(buffer, wanted);
    if (count > 0)
    {
        *bytes = static_cast<size_t>(count);
        return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    }
    *bytes = 0;
    return count == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_ABORT;
}

FLAC__StreamDecoderSeekStatus AudioLoaderFlac::seekCallback(const FLAC__StreamDecoder*, FLAC__uint64 offset,
                                                            void* client)
{
    auto* self = static_cast<AudioLoaderFlac*>(client);
    return self->m_file->seek(offset) ? FLAC__STREAM_DECODER_SEEK_STATUS_OK : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
}

FLAC__StreamDecoderTellStatus AudioLoaderFlac::tellCallback(const FLAC__StreamDecoder*, FLAC__uint64* offset,
                                                            void* client)
{
    auto* self = static_cast<AudioLoaderFlac*>(client);
    int64_t position = self->m_file->tell();
    if (position < 0)
        return FLAC__STREAM_DECODER_TELL_STATUS_ERROR;
    *offset = static_cast<FLAC__uint64>(position);
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderLengthStatus AudioLoaderFlac::lengthCallback(const FLAC__StreamDecoder*, FLAC__uint64* length,
                                                                void* client)
{
    auto* self = static_cast<AudioLoaderFlac*>(client);
    *length = self->m_file->getSize();
    return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
}

FLAC__bool AudioLoaderFlac::eofCallback(const FLAC__StreamDecoder*, void* client)
{
    return static_cast<AudioLoaderFlac*>(client)->m_file->isEof();
}

FLAC__StreamDecoderWriteStatus AudioLoaderFlac::writeCallback(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                              const FLAC__int32* const buffer[], void* client)
{
    return static_cast<AudioLoaderFlac*>(client)->writeFrame(frame, buffer);
}

void AudioLoaderFlac::metadataCallback(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata,
                                       void* client)
{
    auto* self = static_cast<AudioLoaderFlac*>(client);
    if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO)
    {
        const FLAC__StreamMetadata_StreamInfo& streamInfo = metadata->data.stream_info;
        self->m_sampleRate = streamInfo.sample_rate;
        // Anything but mono is produced as stereo, so a six-channel stream gives 2 here and
        // writeFrame takes its first two channels.
        self->m_channels = streamInfo.channels == 1 ? 1 : 2;
        self->m_bitsPerSample = streamInfo.bits_per_sample;
        self->m_totalFrames = streamInfo.total_samples;
        // Sized for the largest frame now, so reads on the audio thread need
        // not allocate; a frame beyond the stated maximum still grows it.
        self->reserveOverflow(streamInfo.max_blocksize);
    }
    else if (metadata->type == FLAC__METADATA_TYPE_VORBIS_COMMENT)
    {
        self->readComments(metadata->data.vorbis_comment);
    }
}

void AudioLoaderFlac::errorCallback(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*)
{
    // A damaged frame is skipped; the decoder looks for the next one.
}

bool loadFlac(const char* path, AudioFileInfo& info)
{
    // Released before anything can fail, so each early return leaves no old data behind.
    info.release();

    AudioLoaderFlac loader;
    if (!loader.open(path))
        return false;
    // The loader lives only for this call, so the record never points at it.
    info.stream = nullptr;
    info.sampleRate = loader.getSampleRate();
    info.channels = loader.getChannels();
    info.interleaved = false;
    info.format = loader.getChannels() == 1 ? AudioFormatFloatMono : AudioFormatFloatStereo;

    uint64_t totalFrames = loader.getTotalFrames();
    uint32_t channels = loader.getChannels();
    // The array is sized from the stated length, so a stream that does not state one is refused.
    if (totalFrames == 0 || channels == 0)
        return false;
    // The length comes from the file: refuse what cannot be held before allocating it.
    uint64_t totalBytes = totalFrames * channels * sizeof(float);
    // The limit also keeps the byte count within the 32 bits of info.dataBytes. In stereo it
    // allows 268435456 frames.
    if (totalBytes > kMaxDecodedBytes)
    {
        Logger::instance()->error("Error: Could not load %s, its length of %llu frames is too large.\n", path,
                                  static_cast<unsigned long long>(totalFrames));
        return false;
    }
    uint8_t* data = new (std::nothrow) uint8_t[totalBytes];
    if (data == nullptr)
        return false;

    // Planar: channel c starts at c * totalFrames floats while decoding.
    const size_t planeBytes = static_cast<size_t>(totalFrames) * sizeof(float);
    std::vector<float> block(static_cast<size_t>(channels) * AudioLoaderFlac::kBlockFrames);
    uint64_t produced = 0;
    while (produced < totalFrames)
    {
        // The last request is cut to what remains, so a longer stream cannot overrun the array:
        // 10000 frames are read as 4608, 4608 and 784.
        uint32_t wanted =
            static_cast<uint32_t>(std::min<uint64_t>(AudioLoaderFlac::kBlockFrames, totalFrames - produced));
        uint32_t got = loader.readFrames(block.data(), wanted);
        if (got == 0)
            break;
        for (uint32_t c = 0; c < channels; ++c)
        {
            // Source planes are spaced by the requested count, not by got, which may be smaller.
            memcpy(data + c * planeBytes + produced * sizeof(float), block.data() + static_cast<size_t>(c) * wanted,
                   got * sizeof(float));
        }
        produced += got;
    }
    if (produced == 0)
    {
        delete[] data;
        return false;
    }
    // A stream that ends early (a truncated file) gives fewer frames than it
    // stated: close the gaps so the planes lie back to back.
    const size_t producedBytes = static_cast<size_t>(produced) * sizeof(float);
    // With 10000 stereo frames stated and 6000 decoded, channel 1 moves from byte 40000 to 24000.
    // The two ranges overlap, hence memmove. Channel 0 is already in place.
    for (uint32_t c = 1; c < channels && produced < totalFrames; ++c)
        memmove(data + c * producedBytes, data + c * planeBytes, producedBytes);

    // The array now belongs to info. The size counts decoded frames only, though the allocation
    // keeps its stated length.
    info.data = data;
    info.dataBytes = static_cast<uint32_t>(producedBytes * channels);
    return true;
}
