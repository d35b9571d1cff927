/*
 * Releases what the record held before overwriting its fields, so one record can be reused for
 * another stream.
 */
#include "synthesis/StreamDescription.h"

#include "audio/AudioFileInfo.h"
#include "audio/AudioFormat.h"

void describeStream(AudioFileInfo& info, IStreamedAudioData* stream, const char* name)
{
    info.release();
    info.format = AudioFormatFloatMono;
    info.interleaved = true;
    info.sampleRate = 44100;
    info.channels = 1;
    info.frames = 0;
    info.name = name;
    info.gain = 1.0f;
    info.stream = stream;
}
