// EngineSoundMixer: configure and the crossfade fitting it shares with the controls.

#include "synthesis/EngineSoundMixer.h"

#include "base/Logger.h"
#include "synthesis/GranularSynthesisRuntimeSettings.h"
#include "synthesis/GranularSynthesisSoundGenerator.h"
#include "synthesis/LoadSimulationProcessor.h"
#include "synthesis/StaticSoundPlayer.h"
#include "synthesis/StaticSoundRuntimeSettings.h"
#include "synthesis/SteadyLoopRuntimeSettings.h"
#include "synthesis/SteadyLoopSoundGenerator.h"

#include <algorithm>

namespace
{
// Engine loops the steady-loop generator can play: at least one with its sound. A
// loop whose recording did not load plays silent, and the others around it play.
bool loopsPlayable(const SteadyLoopRuntimeSettings* loops)
{
    if (loops == nullptr)
        return false;
    return std::any_of(loops->loops.begin(), loops->loops.end(), [](const LoopData& loop) { return loop.hasSound(); });
}

// A new player for sound, keeping the silence length of the one it replaces (setSound
// leaves it alone; configure sets it again only when it succeeds). Null when the sound
// is refused.
std::unique_ptr<StaticSoundPlayer> preparePlayer(const StaticSoundRuntimeSettings* sound,
                                                 const StaticSoundPlayer* previous)
{
    std::unique_ptr<StaticSoundPlayer> player(new StaticSoundPlayer());
    if (previous != nullptr)
        player->setSilenceLength(previous->getSilenceLength());
    if (!player->setSound(sound))
        return nullptr;
    return player;
}
}

EngineSoundMixer::CrossfadeFit EngineSoundMixer::fitCrossfade(int64_t fadeMs, const StaticSoundRuntimeSettings& sound,
                                                              bool stopSound)
{
    // A fade time read from a file may be anything an int holds; clamped, its length in
    // samples always fits the u32 arithmetic.
    const uint32_t ms = static_cast<uint32_t>(std::min<int64_t>(std::max<int64_t>(fadeMs, 0), kMaxFadeMs));
    CrossfadeFit fit;
    fit.samples = ms * 44100u / 1000u;
    if (sound.numSamples == 0)
    {
        fit.silence = fit.samples;
        return fit;
    }
    if (fit.samples > sound.numSamples)
    {
        const int soundMs = static_cast<int>(static_cast<uint64_t>(sound.numSamples) * 1000u / 44100u);
        if (stopSound)
            Logger::instance()->warning("> Warning: Crossfade-time between stop and engine sound longer than start "
                                        "sound (%dms > %dms). Set to the duration of the stop sound.\n",
                                        static_cast<int>(fadeMs), soundMs);
        else
            Logger::instance()->warning("> Warning: Crossfade-time between start and engine sound longer than start "
                                        "sound (%dms > %dms). Set to the duration of the start sound.\n",
                                        static_cast<int>(fadeMs), soundMs);
        fit.samples = sound.numSamples;
    }
    return fit;
}

bool EngineSoundMixer::configure(int32_t newMode, const GranularSynthesisRuntimeSettings* accSettings,
                                 const GranularSynthesisRuntimeSettings* decSettings,
                                 const SteadyLoopRuntimeSettings* engineLoops,
                                 const StaticSoundRuntimeSettings* startSettings,
                                 const StaticSoundRuntimeSettings* startAlternativeSettings,
                                 const StaticSoundRuntimeSettings* stopSettings,
                                 LoadSimulationRuntimeSettings* engineLoadSettings,
                                 LoadSimulationRuntimeSettings* exhaustLoadSettings,
                                 const SteadyLoopRuntimeSettings* exhaustLoops, const uint32_t* fadeMaxTimeMs)
{
    // Everything that decodes or allocates is built here, before the lock: new generators
    // and players that the render loop cannot see yet. Only the GUI thread writes the
    // owning pointers, so reading them here needs no lock.
    bool ok = true;
    const bool modeChanged = newMode != mode;
    bool useMain = useMainGenerator.load(std::memory_order_relaxed);

    // Generators that replace the current ones (null: keep the current one), and whether the
    // main generator goes away with the old mode.
    std::unique_ptr<ISoundGenerator> newMain;
    std::unique_ptr<GranularSynthesisSoundGenerator> newDeceleration;
    bool dropMain = modeChanged;
    if (newMode == 2)
    {
        useMain = true;
        if (loopsPlayable(engineLoops))
        {
            std::unique_ptr<SteadyLoopSoundGenerator> generator(new SteadyLoopSoundGenerator());
            ok = generator->setLoops(engineLoops);
            newMain = std::move(generator);
        }
        else
        {
            ok = false;
            if (modeChanged || mainGenerator == nullptr)
                newMain.reset(new SteadyLoopSoundGenerator());
        }
    }
    else if (newMode == 1)
    {
        const bool accOk = accSettings != nullptr && accSettings->checkGrains();
        std::unique_ptr<GranularSynthesisSoundGenerator> acceleration(new GranularSynthesisSoundGenerator());
        acceleration->setSettings(accSettings);
        newMain = std::move(acceleration);
        const bool decOk = decSettings != nullptr && decSettings->checkGrains();
        newDeceleration.reset(new GranularSynthesisSoundGenerator());
        newDeceleration->setSettings(decSettings);
        ok = accOk || decOk;
    }
    else
    {
        ok = false;
    }
    // The main generator as it will be after the swap.
    ISoundGenerator* main = newMain != nullptr ? newMain.get() : (dropMain ? nullptr : mainGenerator.get());
    ISoundGenerator* deceleration =
        newDeceleration != nullptr ? newDeceleration.get() : decelerationGenerator.get();

    std::unique_ptr<StaticSoundPlayer> newStart = preparePlayer(startSettings, startPlayer.get());
    if (newStart == nullptr)
        ok = false;
    std::unique_ptr<StaticSoundPlayer> newAlternative =
        preparePlayer(startAlternativeSettings, startAlternativePlayer.get());
    std::unique_ptr<StaticSoundPlayer> newStop = preparePlayer(stopSettings, stopPlayer.get());
    if (newStop == nullptr)
        ok = false;

    // The processors are kept for the life of the mixer (the load panels point at them);
    // a missing one is made here. setSettings needs no lock: the processor prepares the
    // new state on this thread and the render loop takes it over at its next block.
    std::unique_ptr<LoadSimulationProcessor> newEngineProcessor;
    if (engineLoadProcessor == nullptr)
        newEngineProcessor.reset(new LoadSimulationProcessor());
    LoadSimulationProcessor& engineProcessor =
        newEngineProcessor != nullptr ? *newEngineProcessor : *engineLoadProcessor;
    if (engineLoadSettings != nullptr)
        engineProcessor.setSettings(engineLoadSettings);
    std::unique_ptr<SteadyLoopSoundGenerator> newExhaust(new SteadyLoopSoundGenerator());
    const bool exhaustAccepted = exhaustLoops != nullptr && newExhaust->setLoops(exhaustLoops);
    std::unique_ptr<LoadSimulationProcessor> newExhaustProcessor;
    if (exhaustAccepted)
    {
        if (exhaustLoadProcessor == nullptr)
            newExhaustProcessor.reset(new LoadSimulationProcessor());
        LoadSimulationProcessor& exhaustProcessor =
            newExhaustProcessor != nullptr ? *newExhaustProcessor : *exhaustLoadProcessor;
        if (exhaustLoadSettings != nullptr)
            exhaustProcessor.setSettings(exhaustLoadSettings);
    }

    // Crossfades, start RPM and slew rate, only for a sound that can play; otherwise they
    // keep their earlier values.
    CrossfadeFit stopFit;
    CrossfadeFit startFit;
    float newStartRpm = 0.0f;
    float newRate = 0.0f;
    bool startIsAlternative = false;
    if (ok)
    {
        ISoundGenerator* active = useMain ? main : deceleration;
        const float minRpm = active != nullptr ? active->getMinRpm() : 0.0f;
        const float maxRpm = active != nullptr ? active->getMaxRpm() : 0.0f;

        stopFit = fitCrossfade(stopSettings->fadeMs, *stopSettings, true);
        newStop->setSilenceLength(stopFit.silence);

        startIsAlternative = alternativeStartActive && newAlternative != nullptr &&
                             newAlternative->getSound()->numSamples > 0;
        StaticSoundPlayer& activeStart = startIsAlternative ? *newAlternative : *newStart;
        const StaticSoundRuntimeSettings& startSound = *activeStart.getSound();
        newStartRpm = std::max(std::min(static_cast<float>(startSound.rpm), maxRpm), minRpm);
        startFit = fitCrossfade(startSound.fadeMs, startSound, false);
        activeStart.setSilenceLength(startFit.silence);

        const uint32_t fadeTime = fadeMaxTimeMs != nullptr ? *fadeMaxTimeMs : 0;
        newRate = (maxRpm - minRpm) * 1000.0f / static_cast<float>(fadeTime != 0 ? fadeTime : 3000);
    }

    // While the stream is pulled its sources are started: the new generators and players
    // must arrive with their decoders open, or Ogg loops would fall silent until the next
    // start. They are opened here, outside the lock; should the stream start or stop
    // meanwhile, the swap below sees it and they are brought into step first.
    const Sources incoming{newMain.get(), newDeceleration.get(), newStart.get(), newStop.get(), newExhaust.get()};
    bool started = areSourcesStarted();
    if (started)
        incoming.startAll();

    // The swap. What the render loop gives up lands in the new* holders and is deleted
    // when they go out of scope, after the lock is released.
    std::unique_ptr<ISoundGenerator> oldMain;
    for (;;)
    {
        std::unique_lock<std::mutex> lock(renderMutex);
        if (sourcesStarted != started)
        {
            started = sourcesStarted;
            lock.unlock();
            if (started)
                incoming.startAll();
            else
                incoming.stopAll();
            continue;
        }
        mode = newMode;
        if (newMain != nullptr)
            mainGenerator.swap(newMain);
        else if (dropMain)
            oldMain = std::move(mainGenerator);
        if (newDeceleration != nullptr)
            decelerationGenerator.swap(newDeceleration);
        useMainGenerator.store(useMain, std::memory_order_relaxed);
        // The generators may be new: no fade from one that is gone.
        switchFadePosition = kGeneratorSwitchFadeSamples;

        startPlayer.swap(newStart);
        startAlternativePlayer.swap(newAlternative);
        stopPlayer.swap(newStop);

        if (newEngineProcessor != nullptr)
            engineLoadProcessor.swap(newEngineProcessor);
        exhaustGenerator.swap(newExhaust);
        if (newExhaustProcessor != nullptr)
            exhaustLoadProcessor.swap(newExhaustProcessor);

        // A refused restart plays on with what it has, rather than stay silent.
        if (!ok)
            restartHeld = false;
        if (ok)
        {
            stopCrossfadeSamples = stopFit.samples;
            startRpm = newStartRpm;
            startCrossfadeSamples = startFit.samples;
            startCrossfadeFitsAlternative = startIsAlternative;
            rpmRatePerSecond = newRate;
        }
        break;
    }
    return ok;
}
