// EngineSoundMixer: the phases and the render loop (audio thread).

#include "synthesis/EngineSoundMixer.h"

#include "synthesis/GranularSynthesisSoundGenerator.h"
#include "synthesis/LoadSimulationProcessor.h"
#include "synthesis/StaticSoundPlayer.h"
#include "synthesis/StaticSoundRuntimeSettings.h"
#include "synthesis/SteadyLoopSoundGenerator.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kInverseSampleRate = 1.0f / 44100.0f;
// Largest change of the load per engine block.
constexpr float kLoadStepPerBlock = 0.2f;

// Samples a static sound lasts: its silence when it stands in for a sound, else the sound.
uint32_t playLength(const StaticSoundPlayer& player)
{
    if (player.getSilenceLength() != 0)
        return player.getSilenceLength();
    return player.getSound() != nullptr ? player.getSound()->numSamples : 0;
}

bool equalPower(const StaticSoundPlayer& player)
{
    return player.getSound() != nullptr && player.getSound()->useEqualPowerFade;
}

// One block through a load simulation at the given RPM and load; the load-dependent
// values are recomputed only when the load moved.
void simulateLoad(LoadSimulationProcessor& processor, float rpm, float load, float* samples, uint32_t n)
{
    processor.updateRpm(rpm);
    if (processor.getLoad() != load)
    {
        processor.setLoad(load);
        processor.updateLoad();
    }
    processor.process(samples, n);
}

float moveToward(float value, float target, float step)
{
    if (value < target)
        return std::min(value + step, target);
    return std::max(value - step, target);
}
}

uint32_t EngineSoundMixer::render(uint32_t count, float* out)
{
    uint32_t written = 0;
    // One pass per block of at most kBlockSize samples, each under the lock, so that the
    // GUI thread's swaps land between blocks.
    while (written < count)
    {
        std::lock_guard<std::mutex> lock(renderMutex);
        const uint32_t n = std::min(count - written, kBlockSize);
        float* dst = out + written;
        if (restartFadePosition < kRestartFadeSamples)
        {
            // The end of the sound before a restart; the new start waits for it.
            const uint32_t m = std::min(n, kRestartFadeSamples - restartFadePosition);
            const float* fade = restartFade.get() + restartFadePosition;
            std::copy(fade, fade + m, dst);
            restartFadePosition += m;
            written += m;
            continue;
        }
        if (restartHeld)
        {
            // Faded out, and the restart has not come yet.
            std::fill(dst, dst + n, 0.0f);
            written += n;
            continue;
        }
        if (finished)
            break;
        bool ended = false;
        const uint32_t delivered = renderPass(n, dst, ended);
        written += delivered;
        if (ended)
            break;
    }
    return written;
}

uint32_t EngineSoundMixer::renderPass(uint32_t n, float* out, bool& ended)
{
    // Both flags in one read: a stop request is seen whole or not at all.
    const uint16_t phases = phaseFlags.load(std::memory_order_acquire);
    if ((phases & kStartPhaseFlag) != 0)
    {
        rpm = startRpm;
        const uint32_t delivered = renderStartPhase(n, out);
        // Clear only the start flag, so a stop requested meanwhile survives.
        if (delivered == 0)
            phaseFlags.fetch_and(static_cast<uint16_t>(~kStartPhaseFlag), std::memory_order_acq_rel);
        return delivered;
    }
    if ((phases & kStopPhaseFlag) != 0)
    {
        StaticSoundPlayer* player = stopPlayer.get();
        if (player == nullptr)
        {
            // The stop sound was dropped while it played.
            endStopSound();
            ended = true;
            return 0;
        }
        // Never longer than the sound, so the crossfade always ends.
        const uint32_t fade = std::min(stopCrossfadeSamples, playLength(*player));
        if (player->getPosition() < fade)
            return renderStopCrossfade(fade, n, out);
        const uint32_t delivered = player->read(n, out);
        if (delivered < n)
        {
            endStopSound();
            ended = true;
        }
        return delivered;
    }
    renderEngine(n, out, auxBuffer.get());
    slewTowardTargets(n);
    return n;
}

// Renders the next kRestartFadeSamples of what plays now (any phase) and fades them out
// with a raised cosine; render plays them instead of going on, and begins what follows
// only after them.
void EngineSoundMixer::fadeOutForRestart()
{
    std::lock_guard<std::mutex> lock(renderMutex);
    beginRestartFade();
}

void EngineSoundMixer::fadeOutAndEnd()
{
    std::lock_guard<std::mutex> lock(renderMutex);
    beginRestartFade();
    // After the fade render delivers nothing, as after the stop sound, so the stream
    // ends and its voice with it; whatever configure does meanwhile is not heard.
    restartHeld = false;
    finished = true;
    phaseFlags.store(0, std::memory_order_release);
}

void EngineSoundMixer::beginRestartFade()
{
    // A fade that has not ended yet is what plays now: it goes on, and the restart after it
    // waits again.
    if (restartFadePosition < kRestartFadeSamples)
    {
        restartHeld = true;
        return;
    }
    if (restartHeld || finished)
        return;
    float* fade = restartFade.get();
    uint32_t got = 0;
    bool ended = false;
    // As render does: a start phase that ends delivers nothing once, then the engine
    // follows; the end of the stop sound ends the fade early.
    while (got < kRestartFadeSamples && !ended)
        got += renderPass(kRestartFadeSamples - got, fade + got, ended);
    std::fill(fade + got, fade + kRestartFadeSamples, 0.0f);
    constexpr double halfTurn = 3.14159265358979323846;
    for (uint32_t i = 0; i < kRestartFadeSamples; ++i)
    {
        const double x = static_cast<double>(i + 1) / static_cast<double>(kRestartFadeSamples);
        fade[i] *= static_cast<float>(0.5 * (1.0 + std::cos(halfTurn * x)));
    }
    restartFadePosition = 0;
    restartHeld = true;
}

uint32_t EngineSoundMixer::renderStartPhase(uint32_t n, float* out)
{
    StaticSoundPlayer* player = activeStartPlayer(alternativeStartActive);
    if (player == nullptr)
        return 0;  // dropped by a configure while it played: on to the engine
    const uint32_t length = playLength(*player);
    // A crossfade longer than the sound (left by a refused configure) is cut to it, so the
    // subtraction below cannot wrap.
    const uint32_t fade = std::min(startCrossfadeSamples, length);
    const uint32_t position = player->getPosition();
    if (fade == 0 || position < length - fade)
    {
        const uint32_t plain = fade == 0 ? (position < length ? length - position : 0) : length - fade - position;
        return player->read(std::min(n, plain), out);
    }
    return renderStartCrossfade(*player, fade, length, n, out);
}

// Mixes the end of the start sound into the engine: weights a (sound) and t (engine)
// move linearly, or as their square roots for an equal-power fade, over fade samples.
uint32_t EngineSoundMixer::renderStartCrossfade(StaticSoundPlayer& player, uint32_t fade, uint32_t length, uint32_t n,
                                                float* out)
{
    const int64_t k = static_cast<int64_t>(player.getPosition()) - length + fade;
    const int64_t left = static_cast<int64_t>(fade) - k;
    const uint32_t m = left > 0 ? static_cast<uint32_t>(std::min<int64_t>(n, left)) : 0;
    float* engine = engineBuffer.get();
    float* sound = auxBuffer.get();
    renderEngine(m, engine, sound);
    const uint32_t got = player.read(m, sound);
    // An Ogg stream shorter than its stated length ends early: the rest fades from silence.
    std::fill(sound + got, sound + m, 0.0f);
    const bool root = equalPower(player);
    for (uint32_t i = 0; i < m; ++i)
    {
        float t = static_cast<float>(static_cast<uint32_t>(k) + i) / static_cast<float>(fade);
        float a = 1.0f - t;
        if (root)
        {
            t = std::sqrt(t);
            a = std::sqrt(a);
        }
        out[i] = a * sound[i] + t * engine[i];
    }
    return m;
}

uint32_t EngineSoundMixer::renderStopCrossfade(uint32_t fade, uint32_t n, float* out)
{
    StaticSoundPlayer& player = *stopPlayer;
    const uint32_t k = player.getPosition();
    const uint32_t m = k < fade ? std::min(n, fade - k) : 0;
    float* engine = engineBuffer.get();
    float* sound = auxBuffer.get();
    renderEngine(m, engine, sound);
    const uint32_t got = player.read(m, sound);
    std::fill(sound + got, sound + m, 0.0f);
    const bool root = equalPower(player);
    for (uint32_t i = 0; i < m; ++i)
    {
        float t = static_cast<float>(k + i) / static_cast<float>(fade);
        float a = 1.0f - t;
        if (root)
        {
            t = std::sqrt(t);
            a = std::sqrt(a);
        }
        out[i] = a * engine[i] + t * sound[i];
    }
    return m;
}

void EngineSoundMixer::renderEngine(uint32_t n, float* out, float* exhaustScratch)
{
    const bool useMain = !(load < 0.0f && decelerationGenerator != nullptr && mode != 2);
    useMainGenerator.store(useMain, std::memory_order_relaxed);
    ISoundGenerator* generator = useMain ? mainGenerator.get() : decelerationGenerator.get();
    if (generator == nullptr)
    {
        std::fill(out, out + n, 0.0f);
    }
    else
    {
        generator->setRpm(rpm);
        generator->render(n, out);
    }
    if (useMain != playedMainGenerator)
    {
        // A switch back within a fade takes over the weights where they are.
        constexpr uint32_t fade = kGeneratorSwitchFadeSamples;
        switchFadePosition = switchFadePosition < fade ? fade - switchFadePosition : 0;
        playedMainGenerator = useMain;
    }
    if (switchFadePosition < kGeneratorSwitchFadeSamples)
        fadeFromOutgoingGenerator(useMain ? decelerationGenerator.get() : mainGenerator.get(), n, out);
    if (engineLoadProcessor != nullptr)
        simulateLoad(*engineLoadProcessor, rpm, load, out, n);

    if (exhaustGenerator != nullptr && exhaustLoadProcessor != nullptr)
    {
        exhaustGenerator->setRpm(rpm);
        exhaustGenerator->render(n, exhaustScratch);
        simulateLoad(*exhaustLoadProcessor, rpm, load, exhaustScratch, n);
        for (uint32_t i = 0; i < n; ++i)
            out[i] += exhaustScratch[i];
    }
}

// Equal-power crossfade from the generator that played before the switch into the block
// in out, which the incoming generator rendered.
void EngineSoundMixer::fadeFromOutgoingGenerator(ISoundGenerator* outgoing, uint32_t n, float* out)
{
    const uint32_t m = std::min(n, kGeneratorSwitchFadeSamples - switchFadePosition);
    float* old = switchBuffer.get();
    if (outgoing == nullptr)
    {
        std::fill(old, old + m, 0.0f);
    }
    else
    {
        outgoing->setRpm(rpm);
        outgoing->render(m, old);
    }
    constexpr float scale = 1.0f / static_cast<float>(kGeneratorSwitchFadeSamples);
    for (uint32_t i = 0; i < m; ++i)
    {
        const float t = static_cast<float>(switchFadePosition + i) * scale;
        out[i] = std::sqrt(t) * out[i] + std::sqrt(1.0f - t) * old[i];
    }
    switchFadePosition += m;
}

// RPM and load move only between engine blocks: rpmRatePerSecond over the block's
// duration, the load by at most 0.2 per block, neither past its target.
void EngineSoundMixer::slewTowardTargets(uint32_t n)
{
    const float rpmTarget = targetRpm.load(std::memory_order_relaxed);
    if (rpm != rpmTarget)
        rpm = moveToward(rpm, rpmTarget, static_cast<float>(n) * rpmRatePerSecond * kInverseSampleRate);
    const float loadTarget = targetLoad.load(std::memory_order_relaxed);
    if (load != loadTarget)
        load = moveToward(load, loadTarget, kLoadStepPerBlock);
}

void EngineSoundMixer::endStopSound()
{
    StaticSoundPlayer* start = activeStartPlayer(alternativeStartActive);
    if (start != nullptr)
        start->rewind();
    if (stopPlayer != nullptr)
        stopPlayer->rewind();
    phaseFlags.fetch_and(static_cast<uint16_t>(~kStopPhaseFlag), std::memory_order_acq_rel);
    finished = true;
}
