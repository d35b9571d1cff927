#pragma once

struct AudioFileInfo;
class IStreamedAudioData;

// The buffer description of a synthesized stream: float mono, interleaved, 44100 Hz,
// gain 1, carrying the stream (not owned) under the given name.
void describeStream(AudioFileInfo& info, IStreamedAudioData* stream, const char* name);
