#pragma once

#include "platform/AudioStreamFormat.h"

#include <cstdint>

namespace SoLoud
{
// Format rules of the output backend. Speaker modes are the core's (1 mono, 2 stereo,
// 3 stereo headphones, 4 quadraphonic, 5 5.1, 6 7.1); 0 asks for the endpoint's own.

// The extensible form of a format an endpoint gave: an extensible record unchanged, PCM
// and IEEE float given the extension (mask 0x4 for mono, 0x3 for stereo). False for any
// other tag.
bool toExtensibleFormat(const AudioStreamFormat& aFormat, AudioStreamFormat* aExtensible);

// The layout to ask for: a requested mode sets channels and mask; with mode 0 the mix
// format's layout decides (5.1 and 7.1 take the side-speaker masks), anything unknown
// becomes stereo. Returns the speaker mode.
unsigned int chooseLayout(unsigned int aSpeakerMode, const AudioStreamFormat& aMixFormat, uint16_t* aChannels,
                          uint32_t* aChannelMask);

// The speaker mode of a format the endpoint proposed; a layout the core has no mode for
// is turned into stereo. aSideMasks gives 5.1 and 7.1 their side-speaker masks.
unsigned int speakerModeOfFormat(AudioStreamFormat* aFormat, bool aSideMasks);

// Gives a proposed format the sample encoding the output writes: 16-bit PCM, or 32-bit
// float when proposed; anything else becomes 16-bit PCM. Returns the output sample type
// (0 float, 1 16-bit).
unsigned int settleSampleType(AudioStreamFormat* aFormat);

// Frames per output pass for an endpoint period (100-ns units) and buffer: the period, or
// when that is below a quarter of the requested frames, the multiple of it nearest to
// that quarter; at most half the buffer. Sets the passes per buffer.
unsigned int framesPerPass(unsigned int aSampleRate, int64_t aDevicePeriod, unsigned int aRequestedFrames,
                           unsigned int aBufferFrames, unsigned int* aPassesPerBuffer);

// The buffer duration to ask for: four quarters of the requested frames, in 100-ns
// units, rounded up.
int64_t bufferDurationFor(unsigned int aRequestedFrames, unsigned int aSampleRate);
}
