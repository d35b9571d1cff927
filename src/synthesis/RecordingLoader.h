#pragma once

#include "audio/AudioFileInfo.h"

#include <string>
#include <vector>

// Recordings enter the system here. They are loaded with the audio engine's
// own loaders, so analysis and playback accept the same files, and only one
// format passes: 16-bit PCM mono or Ogg Vorbis mono at 44100 Hz, at most
// kMaxRecordingFrames frames.

constexpr uint32_t kRecordingSampleRate = 44100;
constexpr uint32_t kMaxRecordingFrames = 0x7FFFF;

// Loads path into info and checks its format; logs what was loaded or why it
// was refused. On failure info keeps what the loader put into it, and refusal
// (when given) says why in words for the designer, e.g. "stereo, 48000 Hz
// (44100 Hz needed)" or "too long: 22.00 s (970200 samples), ...". The caller
// owns info and its data.
bool loadAnalysisAudio(const char* path, AudioFileInfo& info, std::string* refusal = nullptr);

// One line for the panels, e.g. "16bit mono (5 sec, 220500 samples @ 44100hz)".
std::string describeAudioFormat(const AudioFileInfo& info);

// Loads path with loadAnalysisAudio and replaces samples with its frames as
// floats. An Ogg file that does not decode gives silence of its announced
// length and still succeeds.
bool loadAudioSamples(const char* path, std::vector<float>& samples);
