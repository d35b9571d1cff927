#pragma once

// Shared types and limits of the mixer core.
namespace SoLoud
{
typedef unsigned int result;
// Voice slot + 1 in bits 0 to 11, the voice's play index in bits 12 to 31; 0 is invalid,
// 0xfffff000 and above name a voice group.
typedef unsigned int handle;

// Result codes.
constexpr result SO_NO_ERROR = 0;
constexpr result INVALID_PARAMETER = 1;
constexpr result OUT_OF_MEMORY = 5;
constexpr result NOT_IMPLEMENTED = 6;
constexpr result UNKNOWN_ERROR = 7;

// Voice slots of a core.
constexpr unsigned int VOICE_COUNT = 1024;
// Channels of a voice and of the output.
constexpr unsigned int MAX_CHANNELS = 8;
// Filter slots of a source, of a voice and of the core's output.
constexpr unsigned int FILTERS_PER_STREAM = 8;
// Frames per channel of a voice's source block (one resample buffer).
constexpr unsigned int SAMPLE_GRANULARITY = 512;
// Resampling positions and steps are 12.20 fixed point.
constexpr unsigned int FIXPOINT_FRAC_BITS = 20;
constexpr unsigned int FIXPOINT_FRAC_MUL = 1u << FIXPOINT_FRAC_BITS;
// Handles at or above this value name a voice group.
constexpr handle VOICE_GROUP_HANDLE = 0xfffff000;
// The play index counts 0 .. MAX_PLAY_INDEX and wraps, so no voice handle looks like a group.
constexpr unsigned int MAX_PLAY_INDEX = 0xffffe;
}
