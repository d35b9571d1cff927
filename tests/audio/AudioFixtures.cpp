/*
 * Makes compressed sounds for the audio tests and measures decoded ones. The FLAC writer goes
 * straight to a file through libFLAC, while the MP3 encoder returns LAME's output as bytes for the
 * caller to store. The measuring functions pick one channel by start pointer and stride: stride 1
 * for a plane, the channel count for interleaved frames. They share no state, and a failed encode
 * comes back as false or an empty string.
 */
#include "AudioFixtures.h"

#include <FLAC/metadata.h>
#include <FLAC/stream_encoder.h>
#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstring>

bool writeFlac(const std::string& path, const std::vector<int16_t>& samples, uint32_t channels, uint32_t sampleRate,
               uint32_t blockSize, const std::vector<std::string>& comments)
{
    FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
    if (encoder == nullptr)
        return false;
    FLAC__StreamMetadata* tags = FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT);
    for (const std::string& text : comments)
    {
        FLAC__StreamMetadata_VorbisComment_Entry entry;
        entry.length = static_cast<FLAC__uint32>(text.size());
        // The entry only borrows the string's bytes; the copy flag in the append call makes
        // libFLAC take its own.
        entry.entry = reinterpret_cast<FLAC__byte*>(const_cast<char*>(text.data()));
        FLAC__metadata_object_vorbiscomment_append_comment(tags, entry, true);
    }
    std::vector<FLAC__int32> wide(samples.begin(), samples.end());
    uint32_t frames = static_cast<uint32_t>(samples.size() / channels);

    // The encoder takes settings only before the init call, so that comes last in the chain.
    bool ok = FLAC__stream_encoder_set_channels(encoder, channels) &&
              FLAC__stream_encoder_set_bits_per_sample(encoder, 16) &&
              FLAC__stream_encoder_set_sample_rate(encoder, sampleRate) &&
              FLAC__stream_encoder_set_blocksize(encoder, blockSize) &&
              FLAC__stream_encoder_set_metadata(encoder, &tags, 1) &&
              FLAC__stream_encoder_init_file(encoder, path.c_str(), nullptr, nullptr) ==
                  FLAC__STREAM_ENCODER_INIT_STATUS_OK;
    ok = ok && FLAC__stream_encoder_process_interleaved(encoder, wide.data(), frames);
    // Finish stands on the left so that it runs even after an earlier failure. It writes the last
    // partial block and completes the STREAMINFO, and the tags must live until then because the
    // encoder holds just the pointer.
    ok = FLAC__stream_encoder_finish(encoder) && ok;
    FLAC__stream_encoder_delete(encoder);
    FLAC__metadata_object_delete(tags);
    return ok;
}

std::string encodeMp3(const std::vector<int16_t>& samples, uint32_t channels, uint32_t sampleRate)
{
    lame_global_flags* lame = lame_init();
    if (lame == nullptr)
        return {};
    lame_set_num_channels(lame, static_cast<int>(channels));
    lame_set_in_samplerate(lame, static_cast<int>(sampleRate));
    lame_set_out_samplerate(lame, static_cast<int>(sampleRate));
    lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
    lame_set_brate(lame, 128);
    lame_set_quality(lame, 5);
    lame_set_bWriteVbrTag(lame, 1);
    if (lame_init_params(lame) < 0)
    {
        lame_close(lame);
        return {};
    }

    int frames = static_cast<int>(samples.size() / channels);
    // LAME's worst case is 1.25 bytes per frame plus 7200, and the flush needs room too: 44100
    // frames give 55125 + 7200 + 16384 = 78709 bytes.
    std::vector<unsigned char> out(static_cast<size_t>(frames) * 5 / 4 + 7200 + 16384);
    std::vector<int16_t> pcm(samples);
    int room = static_cast<int>(out.size());
    // The interleaved call reads two samples per frame, so mono takes the planar call with one
    // buffer for both channels.
    int size = channels == 1 ? lame_encode_buffer(lame, pcm.data(), pcm.data(), frames, out.data(), room)
                             : lame_encode_buffer_interleaved(lame, pcm.data(), frames, out.data(), room);
    if (size < 0)
    {
        lame_close(lame);
        return {};
    }
    int flushed = lame_encode_flush(lame, out.data() + size, static_cast<int>(out.size()) - size);
    if (flushed < 0)
    {
        lame_close(lame);
        return {};
    }
    std::string mp3(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(size + flushed));

    // The first frame was written as a placeholder for the tag that tells
    // decoders the exact length; fill it in now that the length is known.
    unsigned char tag[4096];
    size_t tagSize = lame_get_lametag_frame(lame, tag, sizeof(tag));
    // A size above the buffer's means that the tag did not fit and was not written.
    if (tagSize > 0 && tagSize <= sizeof(tag) && tagSize <= mp3.size())
        mp3.replace(0, tagSize, reinterpret_cast<const char*>(tag), tagSize);
    lame_close(lame);
    return mp3;
}

double estimateFrequency(const float* samples, size_t frames, size_t stride, uint32_t sampleRate)
{
    size_t first = 0;
    size_t last = 0;
    size_t crossings = 0;
    for (size_t i = 1; i < frames; ++i)
    {
        if (samples[(i - 1) * stride] < 0.0f && samples[i * stride] >= 0.0f)
        {
            if (crossings == 0)
                first = i;
            last = i;
            ++crossings;
        }
    }
    // One period needs two crossings; this also keeps the divisor below from being zero.
    if (crossings < 2)
        return 0.0;
    // N crossings span N - 1 periods: two of them 100 frames apart at 44100 Hz give 441 Hz.
    return static_cast<double>(crossings - 1) * sampleRate / static_cast<double>(last - first);
}

double rootMeanSquare(const float* samples, size_t frames, size_t stride)
{
    double sum = 0.0;
    for (size_t i = 0; i < frames; ++i)
        sum += static_cast<double>(samples[i * stride]) * samples[i * stride];
    return frames == 0 ? 0.0 : std::sqrt(sum / static_cast<double>(frames));
}
