#include "audio/AudioFileBytes.h"
#include "audio/AudioFileLoader.h"
#include "audio/AudioFormat.h"
#include "audio/OggVorbisDecoder.h"

bool loadEncodedFile(const char* path, AudioFileInfo& info)
{
    info.release();

    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    if (!readAudioFileBytes(path, bytes, size))
        return false;
    info.format = AudioFormatOggVorbis;
    info.interleaved = false;
    info.sampleRate = 0;
    info.channels = 0;
    info.frames = 0;
    info.stream = nullptr;
    info.data = bytes;
    info.dataBytes = size;

    // Measured now, so that data which is no Ogg Vorbis, or whose length
    // cannot be found, is refused here rather than when it is played.
    OggVorbisDecoder decoder;
    uint32_t frames = decoder.open(bytes, size) ? decoder.getLengthFrames() : 0;
    if (frames == 0)
    {
        info.release();
        return false;
    }
    info.frames = frames;
    info.sampleRate = decoder.getSampleRate();
    uint32_t channels = decoder.getChannels();
    info.channels = channels == 1 || channels == 2 ? channels : 0;
    return true;
}
