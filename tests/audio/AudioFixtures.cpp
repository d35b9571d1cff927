#include "AudioFixtures.h"

#include <FLAC/metadata.h>
#include <FLAC/stream_encoder.h>
#include <lame/lame.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstring>

std::string le16(uint16_t value)
{
    return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

std::string le32(uint32_t value)
{
    return le16(static_cast<uint16_t>(value & 0xFFFF)) + le16(static_cast<uint16_t>(value >> 16));
}

std::string riffChunk(const std::string& id, const std::string& payload)
{
    std::string chunk = id + le32(static_cast<uint32_t>(payload.size())) + payload;
    if (payload.size() % 2 != 0)
        chunk += '\0';
    return chunk;
}

std::string riffWave(const std::string& chunks)
{
    return "RIFF" + le32(static_cast<uint32_t>(4 + chunks.size())) + "WAVE" + chunks;
}

std::string formatPayload(uint16_t tag, uint16_t channels, uint32_t sampleRate, uint16_t bits, uint16_t blockAlign)
{
    if (blockAlign == 0)
        blockAlign = static_cast<uint16_t>(channels * bits / 8);
    return le16(tag) + le16(channels) + le32(sampleRate) + le32(sampleRate * blockAlign) + le16(blockAlign) +
           le16(bits);
}

std::string pcm16Bytes(const std::vector<int16_t>& samples)
{
    std::string bytes;
    for (int16_t sample : samples)
        bytes += le16(static_cast<uint16_t>(sample));
    return bytes;
}

std::string pcm16Wav(const std::vector<int16_t>& samples, uint16_t channels, uint32_t sampleRate)
{
    return riffWave(riffChunk("fmt ", formatPayload(1, channels, sampleRate, 16)) +
                    riffChunk("data", pcm16Bytes(samples)));
}

std::vector<float> sineFrames(uint32_t frames, uint32_t sampleRate, const std::vector<double>& frequencies,
                              double amplitude)
{
    const double twoPi = 2.0 * std::acos(-1.0);
    size_t channels = frequencies.size();
    std::vector<float> samples(frames * channels);
    for (uint32_t i = 0; i < frames; ++i)
    {
        for (size_t c = 0; c < channels; ++c)
        {
            double phase = twoPi * frequencies[c] * i / sampleRate;
            samples[i * channels + c] = static_cast<float>(amplitude * std::sin(phase));
        }
    }
    return samples;
}

std::vector<int16_t> toPcm16(const std::vector<float>& samples)
{
    std::vector<int16_t> pcm(samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        pcm[i] = static_cast<int16_t>(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
    return pcm;
}

namespace
{
void appendPage(std::string& out, const ogg_page& page)
{
    out.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
    out.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
}
} // namespace

std::string encodeOgg(const std::vector<float>& samples, uint32_t channels, uint32_t sampleRate, size_t* headerBytes)
{
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, static_cast<long>(channels), static_cast<long>(sampleRate), 0.5f) != 0)
    {
        vorbis_info_clear(&info);
        return {};
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1234);

    std::string out;
    ogg_packet header;
    ogg_packet commentHeader;
    ogg_packet codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0)
        appendPage(out, page);
    if (headerBytes != nullptr)
        *headerBytes = out.size();

    auto drain = [&]() {
        ogg_packet packet;
        while (vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0)
            {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                    appendPage(out, page);
            }
        }
    };

    size_t frames = samples.size() / channels;
    for (size_t start = 0; start < frames; start += 1024)
    {
        int count = static_cast<int>(std::min<size_t>(1024, frames - start));
        float** buffer = vorbis_analysis_buffer(&dsp, count);
        for (int i = 0; i < count; ++i)
        {
            for (uint32_t c = 0; c < channels; ++c)
                buffer[c][i] = samples[(start + static_cast<size_t>(i)) * channels + c];
        }
        vorbis_analysis_wrote(&dsp, count);
        drain();
    }
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    while (ogg_stream_flush(&stream, &page) != 0)
        appendPage(out, page);

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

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
        entry.entry = reinterpret_cast<FLAC__byte*>(const_cast<char*>(text.data()));
        FLAC__metadata_object_vorbiscomment_append_comment(tags, entry, true);
    }
    std::vector<FLAC__int32> wide(samples.begin(), samples.end());
    uint32_t frames = static_cast<uint32_t>(samples.size() / channels);

    bool ok = FLAC__stream_encoder_set_channels(encoder, channels) &&
              FLAC__stream_encoder_set_bits_per_sample(encoder, 16) &&
              FLAC__stream_encoder_set_sample_rate(encoder, sampleRate) &&
              FLAC__stream_encoder_set_blocksize(encoder, blockSize) &&
              FLAC__stream_encoder_set_metadata(encoder, &tags, 1) &&
              FLAC__stream_encoder_init_file(encoder, path.c_str(), nullptr, nullptr) ==
                  FLAC__STREAM_ENCODER_INIT_STATUS_OK;
    ok = ok && FLAC__stream_encoder_process_interleaved(encoder, wide.data(), frames);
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
    std::vector<unsigned char> out(static_cast<size_t>(frames) * 5 / 4 + 7200 + 16384);
    std::vector<int16_t> pcm(samples);
    int room = static_cast<int>(out.size());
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
    if (crossings < 2)
        return 0.0;
    return static_cast<double>(crossings - 1) * sampleRate / static_cast<double>(last - first);
}

double rootMeanSquare(const float* samples, size_t frames, size_t stride)
{
    double sum = 0.0;
    for (size_t i = 0; i < frames; ++i)
        sum += static_cast<double>(samples[i * stride]) * samples[i * stride];
    return frames == 0 ? 0.0 : std::sqrt(sum / static_cast<double>(frames));
}
