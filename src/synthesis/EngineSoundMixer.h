#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class GranularSynthesisRuntimeSettings;
class GranularSynthesisSoundGenerator;
class ISoundGenerator;
class LoadSimulationProcessor;
class LoadSimulationRuntimeSettings;
class StaticSoundPlayer;
class StaticSoundRuntimeSettings;
class SteadyLoopRuntimeSettings;
class SteadyLoopSoundGenerator;

// The live play state of one engine sound: start sound, crossfade into the engine, engine
// (main or deceleration generator plus exhaust, each through its own load simulation),
// crossfade into the stop sound, stop sound. Renders mono 44100 Hz floats on demand.
//
// Threads. render runs on the audio thread; everything else on the GUI thread.
// - Target RPM, target load and the alternative start request are single atomics that
//   the render loop reads once per block. The phase flags (start, stop) are two bytes of
//   one atomic word, so a stop request sets both at once and the render loop sees either
//   the old pair or the new one.
// - Everything else the render loop touches (generators, players, processors and their
//   settings, crossfade lengths, RPM and load being played) is guarded by renderMutex.
//   render holds it for one block of at most 1024 samples at a time. The GUI side holds
//   it only to swap pointers and copy a few values: configure builds its new generators
//   and players (decoding, allocation) before taking it and deletes the old ones after
//   releasing it. The longer holds are fadeOutForRestart and fadeOutAndEnd, which
//   render 10 ms of the playing sound themselves (no allocation), so that the GUI never
//   waits for the output.
// - The load-simulation processors are kept for the life of the mixer (the load panels
//   point at them) and need no lock: setSettings prepares a new state on the GUI thread
//   and the processor takes it over at its next block.
// - Code outside the mixer that reads or changes what the render loop works on (the play
//   panel's look at the steady-loop voices, for instance) serialises through lockRender.
// - Lock order: the audio core's mutex, then the render lock. The software device renders
//   and stops the stream (startSources, stopSources) inside its mix, with its audio mutex
//   held, so nothing may call the audio device while it holds the render lock.
class EngineSoundMixer
{
public:
    // Largest block rendered in one pass; the scratch buffers hold one.
    static constexpr uint32_t kBlockSize = 1024;
    static constexpr int32_t kSampleRate = 44100;
    // When the load's sign moves the engine from one ramp to the other (granular mode),
    // the outgoing generator fades out and the incoming one in over this many samples
    // (10 ms), equal-power: the two ramps' waveforms are unrelated.
    static constexpr uint32_t kGeneratorSwitchFadeSamples = 441;
    // A restart while the engine sounds (a ramp chosen while playing): the sound that
    // plays fades out over this many samples (10 ms) instead of stopping in one sample.
    static constexpr uint32_t kRestartFadeSamples = 441;
    // Longest fade (ms) whose length in samples still fits a u32 at 44100 Hz.
    static constexpr uint32_t kMaxFadeMs = UINT32_MAX / 44100;

    EngineSoundMixer();
    ~EngineSoundMixer();
    EngineSoundMixer(const EngineSoundMixer&) = delete;
    EngineSoundMixer& operator=(const EngineSoundMixer&) = delete;

    // Takes the model objects (not owned; they must outlive the mixer) for mode 1
    // (granular) or 2 (steady loop). True when the engine sound can be played.
    bool configure(int32_t mode, const GranularSynthesisRuntimeSettings* accSettings,
                   const GranularSynthesisRuntimeSettings* decSettings, const SteadyLoopRuntimeSettings* engineLoops,
                   const StaticSoundRuntimeSettings* startSettings,
                   const StaticSoundRuntimeSettings* startAlternativeSettings,
                   const StaticSoundRuntimeSettings* stopSettings, LoadSimulationRuntimeSettings* engineLoadSettings,
                   LoadSimulationRuntimeSettings* exhaustLoadSettings, const SteadyLoopRuntimeSettings* exhaustLoops,
                   const uint32_t* fadeMaxTimeMs);

    // Target RPM, limited to the range of the active engine generator.
    void setRpm(float value);
    void setUseMainGenerator(bool value);
    // Target load, -1 (full deceleration) .. 1 (full acceleration).
    void setTargetLoad(float value);
    void setAlternativeStartRequested(bool value);
    // Begins a new playback with the start sound.
    void startPlay();
    // Cuts the start or engine phase short and plays the stop sound; without a stop
    // sound playback ends at once.
    void requestStop();
    // Before the configure and startPlay of a restart while playing: the sound as it plays
    // now goes on for kRestartFadeSamples, fading out, then silence until startPlay (or
    // requestStop, or a refused configure); what they begin is heard after the fade. The
    // fade is rendered here, under the render lock, so the caller never waits for the
    // output. Nothing when nothing plays.
    void fadeOutForRestart();
    // Ends playback without a cut (a mode switch while playing): the sound as it plays
    // now goes on for kRestartFadeSamples, fading out, and then render delivers nothing,
    // as at the end of the stop sound, until startPlay. The generators may be replaced
    // meanwhile: the fade is rendered here, under the render lock. Nothing when nothing
    // plays.
    void fadeOutAndEnd();
    // Start crossfade of ms milliseconds, fitted to the active start sound.
    void setStartCrossfadeTime(uint32_t ms);

    // Up to count samples; fewer only when the stop sound or the fade of fadeOutAndEnd
    // ends, then 0 until startPlay.
    uint32_t render(uint32_t count, float* out);

    // The stream source's start and stop: open or close the decoders of the generators
    // and of the start and stop players. The mixer remembers which was called last, so
    // that a configure in between hands over generators in the same state.
    void startSources();
    void stopSources();
    bool areSourcesStarted();

    // Holds the render loop off while the caller changes what it reads. Keep the work
    // short: no decoding, no large allocation.
    std::unique_lock<std::mutex> lockRender() { return std::unique_lock<std::mutex>(renderMutex); }
    // The gains of the playing engine or exhaust loops changed (under lockRender): the
    // next block plays them at the current RPM.
    void refreshLoopGains();

    // ---- Read-outs (GUI thread). Pointers stay valid until the next configure. ----
    int32_t getMode() const { return mode; }
    // The frame and the play panel keep the mixer's mode in step with theirs.
    void setMode(int32_t value);
    ISoundGenerator* getMainGenerator() const { return mainGenerator.get(); }
    GranularSynthesisSoundGenerator* getDecelerationGenerator() const { return decelerationGenerator.get(); }
    SteadyLoopSoundGenerator* getExhaustGenerator() const { return exhaustGenerator.get(); }
    // The generator setRpm limits to: main or deceleration by the last setUseMainGenerator
    // or engine block.
    ISoundGenerator* getActiveEngineGenerator() const;
    LoadSimulationProcessor* getEngineLoadProcessor() const { return engineLoadProcessor.get(); }
    LoadSimulationProcessor* getExhaustLoadProcessor() const { return exhaustLoadProcessor.get(); }
    StaticSoundPlayer* getStartPlayer() const { return startPlayer.get(); }
    StaticSoundPlayer* getStopPlayer() const { return stopPlayer.get(); }
    StaticSoundPlayer* getStartAlternativePlayer() const { return startAlternativePlayer.get(); }

    bool getUseMainGenerator() const { return useMainGenerator.load(std::memory_order_relaxed); }
    float getTargetRpm() const { return targetRpm.load(std::memory_order_relaxed); }
    float getTargetLoad() const { return targetLoad.load(std::memory_order_relaxed); }
    bool isStartPhase() const { return (phaseFlags.load(std::memory_order_acquire) & kStartPhaseFlag) != 0; }
    bool isStopPhase() const { return (phaseFlags.load(std::memory_order_acquire) & kStopPhaseFlag) != 0; }
    // These take the render lock: the render loop writes them.
    float getRpm();
    float getLoad();
    bool isFinished();
    bool isAlternativeStartActive();
    float getStartRpm();
    float getRpmRatePerSecond();
    uint32_t getStartCrossfadeSamples();
    uint32_t getStopCrossfadeSamples();

private:
    // The two phase flags, one byte each in one atomic word.
    static constexpr uint16_t kStartPhaseFlag = 0x0001;
    static constexpr uint16_t kStopPhaseFlag = 0x0100;

    // A crossfade length fitted to a static sound: silence of that length stands in for a
    // sound without samples, and a crossfade longer than the sound is cut to it.
    struct CrossfadeFit
    {
        uint32_t samples = 0;
        uint32_t silence = 0;
    };
    static CrossfadeFit fitCrossfade(int64_t fadeMs, const StaticSoundRuntimeSettings& sound, bool stopSound);
    // The start player in use for the given choice (the alternative one only when it
    // exists and has samples). Caller holds the lock or is the GUI thread.
    StaticSoundPlayer* activeStartPlayer(bool alternative) const;
    bool alternativeStartPlays(bool alternative) const;

    // The generators and players whose decoders startSources and stopSources open and
    // close; any of them may be null.
    struct Sources
    {
        ISoundGenerator* main = nullptr;
        ISoundGenerator* deceleration = nullptr;
        StaticSoundPlayer* start = nullptr;
        StaticSoundPlayer* stop = nullptr;
        ISoundGenerator* exhaust = nullptr;
        void startAll() const;
        void stopAll() const;
    };

    // Steps of render; the render lock is held.
    // One pass of the phases: at most n samples; ended when the stop sound ended in it.
    uint32_t renderPass(uint32_t n, float* out, bool& ended);
    void renderEngine(uint32_t n, float* out, float* exhaustScratch);
    void fadeFromOutgoingGenerator(ISoundGenerator* outgoing, uint32_t n, float* out);
    uint32_t renderStartPhase(uint32_t n, float* out);
    uint32_t renderStartCrossfade(StaticSoundPlayer& player, uint32_t fade, uint32_t length, uint32_t n, float* out);
    uint32_t renderStopCrossfade(uint32_t fade, uint32_t n, float* out);
    void endStopSound();
    void slewTowardTargets(uint32_t n);
    // The restart fade of fadeOutForRestart and fadeOutAndEnd; the render lock is held.
    void beginRestartFade();

    std::unique_ptr<ISoundGenerator> mainGenerator;
    std::unique_ptr<GranularSynthesisSoundGenerator> decelerationGenerator;
    std::unique_ptr<LoadSimulationProcessor> engineLoadProcessor;
    std::unique_ptr<SteadyLoopSoundGenerator> exhaustGenerator;
    std::unique_ptr<LoadSimulationProcessor> exhaustLoadProcessor;
    std::unique_ptr<StaticSoundPlayer> startPlayer;
    std::unique_ptr<StaticSoundPlayer> stopPlayer;
    std::unique_ptr<StaticSoundPlayer> startAlternativePlayer;
    int32_t mode = 1;
    std::atomic<bool> useMainGenerator{true};
    [[maybe_unused]] int32_t sampleRate = kSampleRate;  // rendering uses the constant rate
    std::unique_ptr<float[]> engineBuffer;
    std::unique_ptr<float[]> auxBuffer;
    std::atomic<uint16_t> phaseFlags{0};
    bool finished = true;
    uint32_t startCrossfadeSamples = 4409;
    uint32_t stopCrossfadeSamples = 13229;
    float startRpm = 0.0f;
    std::atomic<float> targetRpm{0.0f};
    float rpm = 0.0f;
    float rpmRatePerSecond = 1.0f;
    float load = 0.0f;
    std::atomic<float> targetLoad{0.0f};
    bool alternativeStartActive = false;
    std::atomic<bool> alternativeStartRequested{false};

    // The generator switch: which one the last engine block played, how far the fade from
    // the other one has got (kGeneratorSwitchFadeSamples: no fade), and the outgoing
    // generator's block.
    bool playedMainGenerator = true;
    uint32_t switchFadePosition = kGeneratorSwitchFadeSamples;
    std::unique_ptr<float[]> switchBuffer;

    // The restart fade: the sound before a restart, faded out, played before anything else;
    // after it silence while held (startPlay ends the hold).
    std::unique_ptr<float[]> restartFade;
    uint32_t restartFadePosition = kRestartFadeSamples;
    bool restartHeld = false;

    // Whether the start crossfade was last fitted to the alternative start sound, so that
    // startPlay can fit it again when the sound that plays is the other one.
    bool startCrossfadeFitsAlternative = false;
    // Set by startSources, cleared by stopSources (both under the render lock).
    bool sourcesStarted = false;

    std::mutex renderMutex;
};
