/*
 * Builds small sound files in memory as byte strings. WAV output is nested from the inside out:
 * integers become little-endian bytes, payloads become chunks, and one RIFF form wraps the chunks.
 * Interleaved float samples go either through 16-bit conversion or straight into the Vorbis
 * encoder, whose set-up, headers, audio and end-of-stream steps have to run in that order.
 */
#include "support/SoundFixtures.h"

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
    // The pad byte keeps the next chunk on an even offset and isn't counted: a 3-byte payload
    // stores size 3, yet its chunk takes 12 bytes.
    if (payload.size() % 2 != 0)
        chunk += '\0';
    return chunk;
}

std::string riffWave(const std::string& chunks)
{
    // The 4 is the length of "WAVE", which the size covers; the 8 bytes before it are left out.
    return "RIFF" + le32(static_cast<uint32_t>(4 + chunks.size())) + "WAVE" + chunks;
}

std::string formatPayload(uint16_t tag, uint16_t channels, uint32_t sampleRate, uint16_t bits, uint16_t blockAlign)
{
    if (blockAlign == 0)
        blockAlign = static_cast<uint16_t>(channels * bits / 8);
    // The byte rate follows from the block size: 16-bit stereo at 44100 Hz gives a blockAlign of 4
    // and 176400 bytes per second.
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
    // Clamping comes first because a larger value wouldn't fit in int16_t. The scale is symmetric:
    // -1.0 gives -32767, and 0.5 gives 16384, as lround takes 16383.5 away from zero.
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

std::string encodeOgg(const std::vector<float>& samples, uint32_t channels, uint32_t sampleRate, size_t* headerBytes,
                      const std::vector<std::string>& comments)
{
    vorbis_info info;
    vorbis_info_init(&info);
    // Settings the encoder rejects yield an empty string, and headerBytes is left untouched.
    if (vorbis_encode_init_vbr(&info, static_cast<long>(channels), static_cast<long>(sampleRate), 0.5f) != 0)
    {
        vorbis_info_clear(&info);
        return {};
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    for (const std::string& text : comments)
        vorbis_comment_add(&comment, text.c_str());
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
    // Flushing closes the header pages here, so audio starts on a new page and the size taken next
    // is exact.
    while (ogg_stream_flush(&stream, &page) != 0)
        appendPage(out, page);
    if (headerBytes != nullptr)
        *headerBytes = out.size();

    // Pulls out what the encoder has ready: blocks, then packets, then pages. Pageout holds back a
    // page that isn't full enough, so a remainder waits for later packets or the final flush.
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
    // Zero samples mark the end of input; the encoder then releases its last blocks and flags the
    // final packet as end of stream.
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
