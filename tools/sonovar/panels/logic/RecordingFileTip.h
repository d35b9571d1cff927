#pragma once

// The tooltip of every file picker that takes a recording (loop rows, start and
// stop sounds): the formats and the longest recording the recording loader
// takes, kMaxRecordingFrames samples at kRecordingSampleRate (11.888 s).
constexpr const char* kRecordingFileTooltip = "Sound file format supported: WAV 16bit mono, OGG mono @44.1kHz, "
                                              "maximum duration of 11.89 s (524287 samples).";
