#include "synthesis/SteadyLoopSoundGenerator.h"

#include "audio/OggVorbisDecoder.h"
#include "base/Logger.h"
#include "synthesis/SteadyLoopRuntimeSettings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace
{
constexpr uint32_t kFractionMask = 0xfff;
constexpr float kOneOver4096 = 1.0f / 4096.0f;
constexpr float kOneOver32768 = 1.0f / 32768.0f;
// Samples an Ogg pass decodes beyond the last one it reads.
constexpr float kLookAhead = 4.0f;

// The pitch a voice plays at. The upper cap keeps the 20.12 step inside the i32 range;
// a pitch that is not a positive number (a NaN RPM, a negative RPM range) stands still
// instead of stepping backwards out of the Ogg decode buffer.
float limitedPitch(float pitch)
{
    return pitch > 0.0f ? std::min(pitch, SteadyLoopSoundGenerator::kMaxPitch) : 0.0f;
}

// Resampling step in 20.12 fixed point (4096 = one source sample per output sample).
uint32_t fixedPointStep(float limited)
{
    return static_cast<uint32_t>(static_cast<int32_t>(limited * 4096.0f));
}

// A 20.12 position of one loop carried over to a loop recorded at another RPM, in f32
// as the voices compute it. The result is kept in 64 bits: with root ratios up to 4 a
// long loop's position scales past 2^32. Only absurd ratios leave the 64-bit range.
uint64_t scalePosition(uint32_t phase, float toRoot, float fromRoot)
{
    const float scaled = static_cast<float>(phase) / 4096.0f * toRoot / fromRoot * 4096.0f;
    if (!(scaled >= 0.0f && scaled < 18446744073709551616.0f))
        return 0;
    return static_cast<uint64_t>(scaled);
}
}

SteadyLoopSoundGenerator::SteadyLoopSoundGenerator() = default;

SteadyLoopSoundGenerator::~SteadyLoopSoundGenerator() = default;

bool SteadyLoopSoundGenerator::hasLoops() const
{
    return settings != nullptr && !settings->loops.empty();
}

void SteadyLoopSoundGenerator::start()
{
    if (settings == nullptr)
        return;
    const std::vector<LoopData>& loops = settings->loops;
    const size_t count = std::min(loops.size(), decoders.size());
    for (size_t k = 0; k < count; ++k)
    {
        const LoopData& loop = loops[k];
        if (decoders[k] != nullptr || loop.numSamples == 0 || loop.format != 1)
            continue;
        std::unique_ptr<OggVorbisDecoder> decoder(new OggVorbisDecoder());
        if (!decoder->open(loop.oggData.get(), loop.bytes))
            continue;
        decoder->seekToStart();
        decoders[k] = std::move(decoder);
    }
}

void SteadyLoopSoundGenerator::stop()
{
    for (std::unique_ptr<OggVorbisDecoder>& decoder : decoders)
        decoder.reset();
}

float SteadyLoopSoundGenerator::getMinRpm()
{
    return hasLoops() ? settings->loops.front().rpmMin : 0.0f;
}

float SteadyLoopSoundGenerator::getMaxRpm()
{
    return hasLoops() ? settings->loops.back().rpmMax : 0.0f;
}

void SteadyLoopSoundGenerator::reset()
{
    voiceA.loopIndex = -1;
    voiceB.loopIndex = -1;
    voiceA.gain = 0.0f;
    voiceB.gain = 0.0f;
    rpm = 0.0f;
    restart();
}

void SteadyLoopSoundGenerator::restart()
{
    voiceA.phase = 0;
    voiceA.bufferedSamples = 0;
    voiceB.phase = 0;
    voiceB.bufferedSamples = 0;
    for (LoopVoice* leaving : {&leavingA, &leavingB})
    {
        leaving->loopIndex = -1;
        leaving->bufferedSamples = 0;
        leaving->renderedGain = 0.0f;
    }
    rendered = false;
    for (std::unique_ptr<OggVorbisDecoder>& decoder : decoders)
    {
        if (decoder != nullptr)
            decoder->seekToStart();
    }
}

bool SteadyLoopSoundGenerator::setLoops(const SteadyLoopRuntimeSettings* loops)
{
    settings = nullptr;
    decoders.clear();
    if (loops == nullptr)
        return false;
    decoders.resize(loops->loops.size());

    for (size_t k = 0; k < loops->loops.size(); ++k)
    {
        const LoopData& loop = loops->loops[k];
        // The pitch divides by the root; a root that is not above 0 would step backwards
        // or not at all.
        if (!(std::isfinite(loop.rpmRoot) && loop.rpmRoot > 0.0f))
        {
            Logger::instance()->error("Error: SteadyLoopSoundGenerator::setLoops: invalid RPM root. Loop=%d '%s' "
                                      "@%.2f RPM Root, must be above 0.\n",
                                      static_cast<int>(k), loop.name.c_str(), loop.rpmRoot);
            return false;
        }
        if (loop.numSamples > 0 && loop.format == 1)
        {
            OggVorbisDecoder probe;
            if (!probe.open(loop.oggData.get(), loop.bytes))
            {
                Logger::instance()->error("Ogg Vorbis decoder failed to initialize (is the ogg data broken?) '%s'",
                                          loop.name.c_str());
                return false;
            }
        }
    }

    settings = loops;
    reset();
    return true;
}

void SteadyLoopSoundGenerator::setRpm(float value)
{
    if (!hasLoops())
        return;
    const std::vector<LoopData>& loops = settings->loops;
    const int32_t count = static_cast<int32_t>(loops.size());

    float a = value;
    if (a < loops.front().rpmMin)
        a = loops.front().rpmMin;
    if (a > loops.back().rpmMax)
        a = loops.back().rpmMax;
    if (a == rpm && !gainsChanged)
        return;
    gainsChanged = false;

    int32_t i = 0;
    for (int32_t k = 0; k < count; ++k)
    {
        if (loops[k].rpmMin <= a && a <= loops[k].rpmMax)
        {
            i = k;
            break;
        }
    }
    const int32_t j = i + 1;
    const LoopData& lower = loops[i];
    const bool single = j >= count || a < loops[j].rpmMin || a > loops[j].rpmMax;

    // Loops that stop playing fade out over the next block instead of falling silent.
    bool leaveA = voiceA.loopIndex >= 0 && voiceA.loopIndex != i;
    bool leaveB = voiceB.loopIndex >= 0 && voiceB.loopIndex != (single ? i : j);
    if (!single && voiceA.loopIndex == j)
    {
        leaveA = false;  // moves to voiceB below
        leaveB = voiceB.loopIndex >= 0;
    }
    if (leaveA)
        letLoopLeave(voiceA, leavingA);
    if (leaveB)
        letLoopLeave(voiceB, leavingB);
    // The loops still playing, with the gain and pitch they were last heard at.
    const int32_t loopsBefore[2] = {voiceA.loopIndex, voiceB.loopIndex};
    const float gainsBefore[2] = {voiceA.renderedGain, voiceB.renderedGain};
    const float pitchesBefore[2] = {voiceA.renderedPitch, voiceB.renderedPitch};

    if (single)
    {
        if (voiceB.loopIndex == i)
        {
            // Loop i leaves the overlap from above and keeps playing where it is.
            std::swap(voiceA.decodeBuffer, voiceB.decodeBuffer);
            voiceA.bufferedSamples = voiceB.bufferedSamples;
            voiceA.phase = voiceB.phase;
        }
        voiceA.loopIndex = i;
        voiceA.gain = lower.gain;
        voiceA.pitch = a / lower.rpmRoot;
        voiceB.loopIndex = -1;
        voiceB.gain = 0.0f;
        voiceB.phase = 0;
        voiceB.bufferedSamples = 0;
    }
    else
    {
        const LoopData& upper = loops[j];
        if (voiceA.loopIndex == i && voiceB.loopIndex != j)
        {
            // Entering from below: loop j starts where loop i is, scaled to j's period.
            placeEnteringLoop(voiceB, j, scalePosition(voiceA.phase, upper.rpmRoot, lower.rpmRoot));
        }
        else if (voiceA.loopIndex == j)
        {
            // Entering from above: loop j moves to voiceB with its play state, loop i
            // starts where j is.
            std::swap(voiceA.decodeBuffer, voiceB.decodeBuffer);
            voiceB.bufferedSamples = voiceA.bufferedSamples;
            voiceB.phase = voiceA.phase;
            voiceA.bufferedSamples = 0;
            placeEnteringLoop(voiceA, i, scalePosition(voiceB.phase, lower.rpmRoot, upper.rpmRoot));
        }

        // Equal-power weights: f runs from 0 at the overlap's lower edge to 1 at its upper
        // edge, and the lower loop's curveAlpha moves the crossing point.
        const float f = lower.rpmMax > upper.rpmMin ? (a - upper.rpmMin) / (lower.rpmMax - upper.rpmMin) : 0.0f;
        const float g = (lower.curveAlpha + 1.0f) * 4.5f - 4.0f;
        float h;
        float l;
        if (g >= 0.5f)
        {
            h = std::pow(f, g);
            l = std::sqrt(1.0f - h * h);
        }
        else
        {
            l = std::pow(1.0f - f, 1.0f - g);
            h = std::sqrt(1.0f - l * l);
        }

        voiceA.loopIndex = i;
        voiceA.gain = l * lower.gain;
        voiceA.pitch = a / lower.rpmRoot;
        voiceB.loopIndex = j;
        voiceB.gain = h * upper.gain;
        voiceB.pitch = a / upper.rpmRoot;
    }

    // A loop that goes on playing (on its voice or moved to the other one) ramps from where
    // it was heard; a loop that enters a voice ramps up from silence at its pitch.
    for (LoopVoice* voice : {&voiceA, &voiceB})
    {
        voice->renderedGain = 0.0f;
        voice->renderedPitch = voice->pitch;
        for (int k = 0; k < 2; ++k)
        {
            if (voice->loopIndex >= 0 && voice->loopIndex == loopsBefore[k])
            {
                voice->renderedGain = gainsBefore[k];
                voice->renderedPitch = pitchesBefore[k];
            }
        }
    }
    // A loop that left and came back before a block was rendered plays on its voice again.
    for (LoopVoice* leaving : {&leavingA, &leavingB})
    {
        if (leaving->loopIndex >= 0 &&
            (leaving->loopIndex == voiceA.loopIndex || leaving->loopIndex == voiceB.loopIndex))
            leaving->loopIndex = -1;
    }
    rpm = a;
}

void SteadyLoopSoundGenerator::letLoopLeave(LoopVoice& voice, LoopVoice& leaving)
{
    if (rendered && voice.renderedGain > 0.0f)
    {
        // Its decoded samples and position go with it.
        std::swap(voice.decodeBuffer, leaving.decodeBuffer);
        leaving.loopIndex = voice.loopIndex;
        leaving.phase = voice.phase;
        leaving.bufferedSamples = voice.bufferedSamples;
        leaving.pitch = voice.renderedPitch;
        leaving.renderedPitch = voice.renderedPitch;
        leaving.gain = 0.0f;
        leaving.renderedGain = voice.renderedGain;
        voice.bufferedSamples = 0;
    }
    voice.loopIndex = -1;
    voice.gain = 0.0f;
    voice.renderedGain = 0.0f;
}

void SteadyLoopSoundGenerator::placeEnteringLoop(LoopVoice& voice, int32_t loopIndex, uint64_t position)
{
    const LoopData& loop = settings->loops[loopIndex];
    const uint32_t n = loop.numSamples;
    const uint32_t fraction = static_cast<uint32_t>(position & kFractionMask);
    if (n == 0)
    {
        // Nothing to play, nothing to place.
        voice.phase = fraction;
        return;
    }
    // Within the loop the position is unchanged; beyond it, it wraps into the loop.
    const uint64_t index = (position >> 12) % n;
    if (loop.format == 1)
    {
        // The decoder carries an Ogg loop's position; what the voice had buffered is stale.
        OggVorbisDecoder* decoder = static_cast<size_t>(loopIndex) < decoders.size() ? decoders[loopIndex].get()
                                                                                      : nullptr;
        if (decoder != nullptr)
            decoder->seekToFrame(static_cast<uint32_t>(index));
        voice.phase = fraction;
        voice.bufferedSamples = 0;
    }
    else
    {
        // Loops longer than 2^20 samples wrap here as the u32 phase does while playing.
        voice.phase = static_cast<uint32_t>((index << 12) | fraction);
    }
}

// Each voice moves from the gain and pitch it was last heard at to its current ones
// across the call, linearly per sample; a loop that left fades out to silence.
void SteadyLoopSoundGenerator::render(uint32_t count, float* out)
{
    const bool anyVoice = voiceA.loopIndex >= 0 || voiceB.loopIndex >= 0 || leavingA.loopIndex >= 0 ||
                          leavingB.loopIndex >= 0;
    if (!hasLoops() || !anyVoice || count == 0)
    {
        std::fill(out, out + count, 0.0f);
        return;
    }
    if (!rendered)
    {
        // Nothing heard since the restart: no ramp into the first block.
        for (LoopVoice* voice : {&voiceA, &voiceB})
        {
            voice->renderedGain = voice->gain;
            voice->renderedPitch = voice->pitch;
        }
        leavingA.loopIndex = -1;
        leavingB.loopIndex = -1;
        rendered = true;
    }

    LoopVoice* voices[4] = {&voiceA, &voiceB, &leavingA, &leavingB};
    Ramp ramps[4];
    const float perSample = 1.0f / static_cast<float>(count);
    for (int v = 0; v < 4; ++v)
    {
        LoopVoice& voice = *voices[v];
        voice.renderedPitch = limitedPitch(voice.renderedPitch);
        ramps[v].gainStep = (voice.gain - voice.renderedGain) * perSample;
        ramps[v].pitchStep = (limitedPitch(voice.pitch) - voice.renderedPitch) * perSample;
    }

    while (count > 0)
    {
        const uint32_t chunk = std::min(count, kScratchSize);
        std::fill(scratch, scratch + chunk, 0.0f);
        for (int v = 0; v < 4; ++v)
        {
            LoopVoice& voice = *voices[v];
            if (voice.loopIndex >= 0 && (voice.gain > 0.0f || voice.renderedGain > 0.0f))
                renderVoice(voice, ramps[v], chunk, scratch, true);
        }
        std::memcpy(out, scratch, chunk * sizeof(float));
        out += chunk;
        count -= chunk;
    }

    for (LoopVoice* voice : {&voiceA, &voiceB})
    {
        voice->renderedGain = voice->gain;
        voice->renderedPitch = voice->pitch;
    }
    for (LoopVoice* leaving : {&leavingA, &leavingB})
    {
        leaving->loopIndex = -1;
        leaving->bufferedSamples = 0;
        leaving->renderedGain = 0.0f;
    }
}

void SteadyLoopSoundGenerator::renderVoice(LoopVoice& voice, const Ramp& ramp, uint32_t n, float* dst, bool add)
{
    const std::vector<LoopData>& loops = settings->loops;
    const size_t index = static_cast<size_t>(voice.loopIndex);
    if (voice.loopIndex < 0 || index >= loops.size() || n == 0)
    {
        if (!add)
            std::fill(dst, dst + n, 0.0f);
        return;
    }
    if (loops[index].format == 1)
    {
        OggVorbisDecoder* decoder = index < decoders.size() ? decoders[index].get() : nullptr;
        if (decoder != nullptr)
            renderOgg(voice, ramp, *decoder, n, dst, add);
        else if (!add)
            std::fill(dst, dst + n, 0.0f);
    }
    else
    {
        renderPcm(voice, ramp, n, dst, add);
    }
}

// Linear interpolation between the sample before the read position and the one at it;
// reading past the end restarts at the first sample, keeping the fraction. Gain and pitch
// start at the voice's rendered values and move by the ramp's steps per sample.
void SteadyLoopSoundGenerator::renderPcm(LoopVoice& voice, const Ramp& ramp, uint32_t n, float* dst, bool add)
{
    const LoopData& loop = settings->loops[static_cast<size_t>(voice.loopIndex)];
    const int16_t* samples = loop.pcmData.get();
    const uint32_t length = loop.numSamples;
    if (samples == nullptr || length == 0)
    {
        if (!add)
            std::fill(dst, dst + n, 0.0f);
        return;
    }
    float gain = voice.renderedGain;
    float pitch = voice.renderedPitch;
    uint32_t phase = voice.phase;
    auto sampleAt = [&](uint32_t at) {
        const uint32_t index = at >> 12;
        const float s1 = static_cast<float>(samples[index]) * kOneOver32768;
        const float s0 = index > 0 ? static_cast<float>(samples[index - 1]) * kOneOver32768 : s1;
        return static_cast<float>(at & kFractionMask) * (s1 - s0) * kOneOver4096 + s0;
    };
    if (ramp.gainStep == 0.0f && ramp.pitchStep == 0.0f)
    {
        const uint32_t step = fixedPointStep(pitch);
        for (uint32_t k = 0; k < n; ++k)
        {
            if ((phase >> 12) >= length)
                phase &= kFractionMask;
            const float v = sampleAt(phase) * gain;
            if (add)
                dst[k] += v;
            else
                dst[k] = v;
            phase += step;
        }
    }
    else
    {
        // The 20.12 step with 16 more fraction bits, so that it moves per sample in integers.
        int64_t step = static_cast<int64_t>(fixedPointStep(pitch)) << 16;
        const int64_t stepDelta = static_cast<int64_t>(ramp.pitchStep * 4096.0f * 65536.0f);
        for (uint32_t k = 0; k < n; ++k)
        {
            if ((phase >> 12) >= length)
                phase &= kFractionMask;
            const float v = sampleAt(phase) * gain;
            if (add)
                dst[k] += v;
            else
                dst[k] = v;
            phase += static_cast<uint32_t>(step >> 16);
            step = std::max<int64_t>(step + stepDelta, 0);
            gain += ramp.gainStep;
        }
        pitch = static_cast<float>(step >> 16) * kOneOver4096;
    }
    voice.phase = phase;
    voice.renderedGain = gain;
    voice.renderedPitch = pitch;
}

// Decodes only as far as the pitch needs, in passes that each fit the 4096-float buffer:
// a pass of m output samples reads at most ceil(m * pitch) + 1 samples past the first,
// and decodes ceil(m * pitch) + 4. Between passes the consumed samples are dropped and
// the phase keeps only its fraction, so the decoder carries the loop's position. At
// the end of the stream the decoder rewinds and the loop repeats.
void SteadyLoopSoundGenerator::renderOgg(LoopVoice& voice, const Ramp& ramp, OggVorbisDecoder& decoder, uint32_t n,
                                         float* dst, bool add)
{
    const float capacity = static_cast<float>(LoopVoice::kDecodeBufferSize);
    float* buffer = voice.decodeBuffer.get();
    // Passes are sized for the highest pitch the call reaches.
    const float pitch = std::max(voice.renderedPitch, voice.renderedPitch + ramp.pitchStep * static_cast<float>(n));
    const bool ramped = ramp.gainStep != 0.0f || ramp.pitchStep != 0.0f;
    float gain = voice.renderedGain;
    // The 20.12 step with 16 more fraction bits, so that it moves per sample in integers.
    int64_t step = static_cast<int64_t>(fixedPointStep(voice.renderedPitch)) << 16;
    const int64_t stepDelta = static_cast<int64_t>(ramp.pitchStep * 4096.0f * 65536.0f);
    // A voice that took this loop over from a PCM loop may still hold a whole PCM
    // position; for an Ogg loop only the fraction means anything.
    voice.phase &= kFractionMask;

    uint32_t done = 0;
    while (done < n)
    {
        uint32_t m = n - done;
        // At pitch 0 every pass reads the same two samples: no limit but the request.
        if (pitch > 0.0f)
        {
            const float ahead = static_cast<float>(voice.bufferedSamples) - kLookAhead + std::ceil(4096.0f / pitch);
            if (ahead < static_cast<float>(m))
                m = ahead > 0.0f ? static_cast<uint32_t>(ahead) : 0;
            const float fit = std::floor((capacity - kLookAhead) / pitch);
            if (fit < static_cast<float>(m))
                m = static_cast<uint32_t>(fit);
        }
        while (m > 0 && std::ceil(static_cast<float>(m) * pitch) + kLookAhead > capacity)
            --m;
        if (m == 0)
        {
            // With an empty buffer at a high pitch the look-ahead term alone allows no
            // sample, and nothing would ever be decoded: take one when it fits. Above
            // that pitch the loop cannot be played from this buffer.
            if (std::ceil(pitch) + kLookAhead > capacity)
                break;
            m = 1;
        }

        const uint32_t wanted = static_cast<uint32_t>(std::ceil(static_cast<float>(m) * pitch) + kLookAhead);
        bool rewound = false;
        bool stalled = false;
        while (static_cast<uint32_t>(voice.bufferedSamples) < wanted)
        {
            const uint32_t asked = wanted - static_cast<uint32_t>(voice.bufferedSamples);
            const uint32_t got = decoder.readInterleaved(buffer + voice.bufferedSamples, 1, asked);
            voice.bufferedSamples += static_cast<int32_t>(got);
            if (got > 0)
                rewound = false;
            if (got < asked)
            {
                // A stream that yields nothing even right after a rewind would hold the
                // audio thread here for ever.
                if (got == 0 && rewound)
                {
                    stalled = true;
                    break;
                }
                decoder.seekToStart();
                rewound = true;
            }
        }
        if (stalled)
            break;

        uint32_t phase = voice.phase;
        auto sampleAt = [buffer](uint32_t at) {
            const uint32_t index = at >> 12;
            const float b0 = buffer[index];
            return (buffer[index + 1] - b0) * static_cast<float>(at & kFractionMask) * kOneOver4096 + b0;
        };
        float* out = dst + done;
        if (!ramped)
        {
            const uint32_t fixedStep = static_cast<uint32_t>(step >> 16);
            for (uint32_t k = 0; k < m; ++k)
            {
                const float v = sampleAt(phase) * gain;
                if (add)
                    out[k] += v;
                else
                    out[k] = v;
                phase += fixedStep;
            }
        }
        else
        {
            for (uint32_t k = 0; k < m; ++k)
            {
                const float v = sampleAt(phase) * gain;
                if (add)
                    out[k] += v;
                else
                    out[k] = v;
                phase += static_cast<uint32_t>(step >> 16);
                step = std::max<int64_t>(step + stepDelta, 0);
                gain += ramp.gainStep;
            }
        }
        done += m;

        const uint32_t consumed = phase >> 12;
        const uint32_t buffered = static_cast<uint32_t>(voice.bufferedSamples);
        if (consumed < buffered)
        {
            std::memmove(buffer, buffer + consumed, (buffered - consumed) * sizeof(float));
            voice.bufferedSamples = static_cast<int32_t>(buffered - consumed);
        }
        else
        {
            voice.bufferedSamples = 0;
        }
        voice.phase = phase & kFractionMask;
    }

    // Silence for what could not be decoded.
    if (!add && done < n)
        std::fill(dst + done, dst + n, 0.0f);
    voice.renderedGain = gain + ramp.gainStep * static_cast<float>(n - done);
    voice.renderedPitch = static_cast<float>(step >> 16) * kOneOver4096 + ramp.pitchStep * static_cast<float>(n - done);
}
