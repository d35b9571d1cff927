#pragma once

#include "synthesis/ISoundGenerator.h"

#include <cstdint>
#include <memory>
#include <vector>

class OggVorbisDecoder;
class SteadyLoopRuntimeSettings;

// One of the two players of a steady-loop generator. A loop's play state (phase,
// decoded samples) moves with the loop when it changes voice.
struct LoopVoice
{
    static constexpr uint32_t kDecodeBufferSize = 4096;

    LoopVoice() : decodeBuffer(new float[kDecodeBufferSize]()) {}

    int32_t loopIndex = -1;  // -1: none
    float gain = 0.0f;       // linear, includes the loop's gain
    float pitch = 1.0f;      // RPM / rpmRoot
    // 20.12 fixed-point read position: sample index in the upper 20 bits, fraction in
    // the lower 12. An Ogg loop keeps only the fraction between passes; its decoder
    // carries the position.
    uint32_t phase = 0;
    int32_t bufferedSamples = 0;  // decoded samples waiting in decodeBuffer (Ogg loops)
    std::unique_ptr<float[]> decodeBuffer;
    // Gain and pitch the last rendered sample had: a block moves from these to gain and
    // pitch across its samples, so neither steps at a block boundary.
    float renderedGain = 0.0f;
    float renderedPitch = 1.0f;
};

// Plays a list of steady loops: one loop for an RPM, or both neighbours with
// equal-power weights inside their overlap, each pitched by RPM / rpmRoot. A new RPM
// takes effect across the next render call: gains and pitches move there linearly from
// where they were heard, a loop entering rises from silence and a loop that stops
// playing fades out, so nothing steps at a block boundary.
// render and setRpm run on the audio thread and neither allocates nor locks; the other
// operations must be serialised with rendering by the caller.
class SteadyLoopSoundGenerator : public ISoundGenerator
{
public:
    static constexpr uint32_t kScratchSize = 2048;
    // Highest pitch played: the 20.12 step of 2^19 source samples per output sample
    // would be 2^31, one past the i32 range, so the cap stays just below (the longest
    // recording, 524287 samples). An Ogg loop falls silent well before it: one output
    // sample must fit its decode buffer.
    static constexpr float kMaxPitch = 524287.0f;

    SteadyLoopSoundGenerator();
    ~SteadyLoopSoundGenerator() override;
    SteadyLoopSoundGenerator(const SteadyLoopSoundGenerator&) = delete;
    SteadyLoopSoundGenerator& operator=(const SteadyLoopSoundGenerator&) = delete;

    // Opens a decoder for every Ogg loop that has none yet; a loop whose decoder does
    // not open stays silent.
    void start() override;
    // Closes every decoder.
    void stop() override;
    // Writes exactly count samples.
    void render(uint32_t count, float* out) override;
    // The loops' RPM range; 0 without loops.
    float getMinRpm() override;
    float getMaxRpm() override;
    float getRpm() override { return rpm; }
    void setRpm(float value) override;
    void reset() override;
    void restart() override;
    // The loops' gains changed: the next setRpm takes them even at the same RPM (the
    // voices keep their loops and positions). Serialised with rendering.
    void refreshGains() { gainsChanged = true; }

    // Attaches loops (not owned; they must outlive the generator or the next call) and
    // resets. False, and detached, when a loop's rpmRoot is not a number above 0 or a
    // loop's Ogg data does not open. An empty list is accepted.
    bool setLoops(const SteadyLoopRuntimeSettings* loops);

    // The play panel shows which loops play.
    const LoopVoice& getVoiceA() const { return voiceA; }
    const LoopVoice& getVoiceB() const { return voiceB; }

private:
    // Positions loop loopIndex, entering the overlap on voice, at position (20.12 fixed
    // point, 64 bits so that a position scaled by a root ratio cannot wrap).
    void placeEnteringLoop(LoopVoice& voice, int32_t loopIndex, uint64_t position);
    // A loop that stops playing on voice fades out on `leaving` over the next block.
    void letLoopLeave(LoopVoice& voice, LoopVoice& leaving);

    // Per-sample change of gain and pitch across one render call.
    struct Ramp
    {
        float gainStep = 0.0f;
        float pitchStep = 0.0f;
    };
    void renderVoice(LoopVoice& voice, const Ramp& ramp, uint32_t n, float* dst, bool add);
    void renderPcm(LoopVoice& voice, const Ramp& ramp, uint32_t n, float* dst, bool add);
    void renderOgg(LoopVoice& voice, const Ramp& ramp, OggVorbisDecoder& decoder, uint32_t n, float* dst, bool add);
    bool hasLoops() const;

    const SteadyLoopRuntimeSettings* settings = nullptr;
    LoopVoice voiceA;
    LoopVoice voiceB;
    std::vector<std::unique_ptr<OggVorbisDecoder>> decoders;  // one per loop; null when closed or PCM
    float rpm = 0.0f;
    bool gainsChanged = false;
    // Loops that stopped playing at the last setRpm, fading out over the next block
    // (one for each voice they left).
    LoopVoice leavingA;
    LoopVoice leavingB;
    // False until the first block after a reset or restart: nothing has been heard yet,
    // so that block starts at the voices' gains without a ramp.
    bool rendered = false;

    float scratch[kScratchSize] = {};
};
