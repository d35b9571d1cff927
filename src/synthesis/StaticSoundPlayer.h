#pragma once

#include "audio/OggVorbisDecoder.h"

#include <cstdint>

class StaticSoundRuntimeSettings;

// Plays one static sound (start, alternative start or stop sound) as mono 44100 Hz floats
// scaled by the sound's gain: Ogg Vorbis decoded on the fly, 16-bit PCM converted. It can
// stand in for a missing sound with a stretch of silence. read and decode run on the
// audio thread; everything else must be serialised with them.
class StaticSoundPlayer
{
public:
    StaticSoundPlayer() = default;
    ~StaticSoundPlayer() = default;
    StaticSoundPlayer(const StaticSoundPlayer&) = delete;
    StaticSoundPlayer& operator=(const StaticSoundPlayer&) = delete;

    // Takes the sound (not owned) and opens its Ogg decoder; false, with the sound left
    // unset, for a null sound or Ogg data that does not open. The silence length stays.
    bool setSound(const StaticSoundRuntimeSettings* value);
    // Opens the Ogg decoder again when the stream starts after a stop.
    void start();
    // Closes the Ogg decoder.
    void stop();
    // Back to the first sample.
    void rewind();

    // Up to count samples, gain applied, or silence while a silence length is set;
    // fewer than count at the end. Without a sound: count samples of silence, and the
    // position stays.
    uint32_t read(uint32_t count, float* out);
    // The raw samples behind read: at most 4096 Ogg samples per call, 0 at the end.
    uint32_t decode(uint32_t count, float* out);

    const StaticSoundRuntimeSettings* getSound() const { return sound; }
    // Samples delivered since the last rewind, silence included.
    uint32_t getPosition() const { return position; }
    uint32_t getSilenceLength() const { return silenceLength; }
    // When non-zero the player delivers this many samples of silence instead of the sound.
    void setSilenceLength(uint32_t length) { silenceLength = length; }

private:
    // Opens the decoder on the sound's Ogg data at its first sample; logs a failure.
    bool openDecoder(const StaticSoundRuntimeSettings& value);

    const StaticSoundRuntimeSettings* sound = nullptr;
    OggVorbisDecoder decoder;
    uint32_t position = 0;
    uint32_t silenceLength = 0;
};
