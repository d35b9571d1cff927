// EngineSoundMixer: construction and the GUI thread's controls.

#include "synthesis/EngineSoundMixer.h"

#include "synthesis/GranularSynthesisSoundGenerator.h"
#include "synthesis/LoadSimulationProcessor.h"
#include "synthesis/StaticSoundPlayer.h"
#include "synthesis/StaticSoundRuntimeSettings.h"
#include "synthesis/SteadyLoopSoundGenerator.h"

#include <algorithm>

EngineSoundMixer::EngineSoundMixer()
    : engineBuffer(new float[kBlockSize]()), auxBuffer(new float[kBlockSize]()), switchBuffer(new float[kBlockSize]()),
      restartFade(new float[kRestartFadeSamples]())
{
}

EngineSoundMixer::~EngineSoundMixer() = default;

bool EngineSoundMixer::alternativeStartPlays(bool alternative) const
{
    return alternative && startAlternativePlayer != nullptr && startAlternativePlayer->getSound() != nullptr &&
           startAlternativePlayer->getSound()->numSamples > 0;
}

StaticSoundPlayer* EngineSoundMixer::activeStartPlayer(bool alternative) const
{
    return alternativeStartPlays(alternative) ? startAlternativePlayer.get() : startPlayer.get();
}

ISoundGenerator* EngineSoundMixer::getActiveEngineGenerator() const
{
    if (useMainGenerator.load(std::memory_order_relaxed))
        return mainGenerator.get();
    return decelerationGenerator.get();
}

void EngineSoundMixer::setRpm(float value)
{
    // The generators' ranges come from the settings, which the render loop only reads.
    ISoundGenerator* active = getActiveEngineGenerator();
    const float minRpm = active != nullptr ? active->getMinRpm() : 0.0f;
    const float maxRpm = active != nullptr ? active->getMaxRpm() : 0.0f;
    targetRpm.store(std::max(std::min(value, maxRpm), minRpm), std::memory_order_relaxed);
}

void EngineSoundMixer::setUseMainGenerator(bool value)
{
    useMainGenerator.store(value, std::memory_order_relaxed);
}

void EngineSoundMixer::setTargetLoad(float value)
{
    targetLoad.store(value, std::memory_order_relaxed);
}

void EngineSoundMixer::setAlternativeStartRequested(bool value)
{
    alternativeStartRequested.store(value, std::memory_order_relaxed);
}

void EngineSoundMixer::setMode(int32_t value)
{
    std::lock_guard<std::mutex> lock(renderMutex);
    mode = value;
}

void EngineSoundMixer::startPlay()
{
    const bool alternative = alternativeStartRequested.load(std::memory_order_relaxed);
    // configure fitted the start crossfade to the start sound in use before the request
    // was taken over; when the other one plays now, fit it again to that one, so the start
    // phase never reckons with a crossfade longer than its sound.
    const bool playsAlternative = alternativeStartPlays(alternative);
    StaticSoundPlayer* player = activeStartPlayer(alternative);
    const bool refit = player != nullptr && playsAlternative != startCrossfadeFitsAlternative;
    CrossfadeFit fit;
    if (refit)
        fit = fitCrossfade(player->getSound()->fadeMs, *player->getSound(), false);

    std::lock_guard<std::mutex> lock(renderMutex);
    alternativeStartActive = alternative;
    if (refit)
    {
        startCrossfadeSamples = fit.samples;
        player->setSilenceLength(fit.silence);
        startCrossfadeFitsAlternative = playsAlternative;
    }
    if (player != nullptr)
        player->rewind();
    ISoundGenerator* engine = getActiveEngineGenerator();
    if (startRpm == 0.0f)
        startRpm = engine != nullptr ? engine->getMinRpm() : 0.0f;
    rpm = startRpm;
    phaseFlags.store(player != nullptr ? kStartPhaseFlag : 0, std::memory_order_release);
    finished = false;
    // The new start follows a restart fade still running.
    restartHeld = false;
    if (engine != nullptr)
        engine->restart();
    playedMainGenerator = useMainGenerator.load(std::memory_order_relaxed);
    switchFadePosition = kGeneratorSwitchFadeSamples;
    if (exhaustGenerator != nullptr)
        exhaustGenerator->restart();
}

void EngineSoundMixer::requestStop()
{
    // The rewind touches the stop player's decoder, which the stream's start and stop also
    // open and close, so it runs under the lock like them.
    std::lock_guard<std::mutex> lock(renderMutex);
    restartHeld = false;
    if ((phaseFlags.load(std::memory_order_acquire) & kStopPhaseFlag) != 0)
        return;
    if (stopPlayer == nullptr)
    {
        // No stop sound to play (refused by configure): playback is over at once.
        endStopSound();
        return;
    }
    stopPlayer->rewind();
    phaseFlags.store(kStopPhaseFlag, std::memory_order_release);
}

void EngineSoundMixer::setStartCrossfadeTime(uint32_t ms)
{
    StaticSoundPlayer* player = activeStartPlayer(alternativeStartActive);
    CrossfadeFit fit;
    fit.samples = std::min(ms, kMaxFadeMs) * 44100u / 1000u;
    if (player != nullptr)
    {
        // Same fitting as configure, reporting the requested time.
        fit = fitCrossfade(static_cast<int64_t>(std::min<uint32_t>(ms, INT32_MAX)), *player->getSound(), false);
    }
    std::lock_guard<std::mutex> lock(renderMutex);
    startCrossfadeSamples = fit.samples;
    if (player != nullptr)
    {
        player->setSilenceLength(fit.silence);
        startCrossfadeFitsAlternative = player == startAlternativePlayer.get();
    }
}

void EngineSoundMixer::Sources::startAll() const
{
    if (main != nullptr)
        main->start();
    if (deceleration != nullptr)
        deceleration->start();
    if (start != nullptr)
        start->start();
    if (stop != nullptr)
        stop->start();
    if (exhaust != nullptr)
        exhaust->start();
}

void EngineSoundMixer::Sources::stopAll() const
{
    if (main != nullptr)
        main->stop();
    if (deceleration != nullptr)
        deceleration->stop();
    if (start != nullptr)
        start->stop();
    if (stop != nullptr)
        stop->stop();
    if (exhaust != nullptr)
        exhaust->stop();
}

void EngineSoundMixer::startSources()
{
    std::lock_guard<std::mutex> lock(renderMutex);
    Sources{mainGenerator.get(), decelerationGenerator.get(), startPlayer.get(), stopPlayer.get(),
            exhaustGenerator.get()}
        .startAll();
    sourcesStarted = true;
}

void EngineSoundMixer::stopSources()
{
    std::lock_guard<std::mutex> lock(renderMutex);
    Sources{mainGenerator.get(), decelerationGenerator.get(), startPlayer.get(), stopPlayer.get(),
            exhaustGenerator.get()}
        .stopAll();
    sourcesStarted = false;
}

bool EngineSoundMixer::areSourcesStarted()
{
    std::lock_guard<std::mutex> lock(renderMutex);
    return sourcesStarted;
}

void EngineSoundMixer::refreshLoopGains()
{
    // The main generator plays loops in steady-loop mode only; the mode can change
    // before the next configure, so its kind is asked.
    if (SteadyLoopSoundGenerator* loops = dynamic_cast<SteadyLoopSoundGenerator*>(mainGenerator.get()))
        loops->refreshGains();
    if (exhaustGenerator != nullptr)
        exhaustGenerator->refreshGains();
}

float EngineSoundMixer::getRpm()
{
    std::lock_guard<std::mutex> lock(renderMutex);
    return rpm;
}

float EngineSoundMixer::getLoad()
{
    std::lock_guard<std::mutex> lock(renderMutex);
    return load;
}

bool EngineSoundMixer::isFinished()
{
    std::lock_guard<std::mutex> lock(renderMutex);
    return finished;
}

bool EngineSoundMixer::isAlternativeStartActive()
{
    std::lock_guard<std::mutex> lock(renderMutex);
    return alternativeStartActive;
}

float EngineSoundMixer::getStartRpm()
{
    std::lock_guard<std::mutex> lock(renderMutex);
    return startRpm;
}

float EngineSoundMixer::getRpmRatePerSecond()
{
    std::lock_guard<std::mutex> lock(renderMutex);
    return rpmRatePerSecond;
}

uint32_t EngineSoundMixer::getStartCrossfadeSamples()
{
    std::lock_guard<std::mutex> lock(renderMutex);
    return startCrossfadeSamples;
}

uint32_t EngineSoundMixer::getStopCrossfadeSamples()
{
    std::lock_guard<std::mutex> lock(renderMutex);
    return stopCrossfadeSamples;
}
