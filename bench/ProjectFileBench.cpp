#include "synthesis/ProjectData.h"
#include "synthesis/ProjectFile.h"

#include "support/NativeLoader.h"
#include "support/SoundFixtures.h"
#include "support/TestSupport.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
// An engine load simulation of `points` load points with `bands` equalizer bands each,
// as the load simulation panels write it.
std::string loadPointsProject(int points, int bands)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n<korvelSonovar>\n"
                       "<source><rpm fadeMaxTimeMs=\"3000\"/></source>\n<load><lfo waveform=\"SINUS\" harmonic=\"6\"/>"
                       "<equalizer>";
    for (int j = 0; j < bands; ++j)
        text += "<band frequency=\"" + std::to_string(100 + 50 * j) + "\" qualityFactor=\"0.7\"/>";
    text += "</equalizer><loadPoints>\n";
    for (int i = 0; i < points; ++i)
    {
        text += "<loadPoint load=\"" + std::to_string(static_cast<double>(i) / (points - 1)) +
                "\" wet=\"1\" dry=\"0\" gainDb=\"0\"><lfo amplitudeDb=\"1\" offsetDb=\"-1\"/><equalizer>";
        for (int j = 0; j < bands; ++j)
            text += "<band gainDb=\"" + std::to_string((i + j) % 7 - 3) + "\"/>";
        text += "</equalizer><bandDistortion><band drive=\"0.1\"/><band drive=\"0.2\"/><band drive=\"0.3\"/>"
                "</bandDistortion></loadPoint>\n";
    }
    text += "</loadPoints></load>\n</korvelSonovar>\n";
    return text;
}

// `loops` engine loops that all play one short recording beside the project.
std::string loopsProject(int loops)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n<korvelSonovar>\n<source><loops>\n";
    for (int i = 0; i < loops; ++i)
    {
        const int rpm = 1000 + i;
        text += "<loop filename=\"loop.wav\" rpmMin=\"" + std::to_string(rpm) + "\" rpmMax=\"" +
                std::to_string(rpm + 1) + "\" rpmRecorded=\"" + std::to_string(rpm) + "\" gainDb=\"0\"/>\n";
    }
    text += "</loops><rpm fadeMaxTimeMs=\"3000\"/></source>\n</korvelSonovar>\n";
    return text;
}
}

// Reading a project whose load simulation holds many load points: every load point
// and band is an indexed path lookup, so this shows whether the lookups stay linear.
static void BM_ProjectFileLoadLoadPoints(benchmark::State& state)
{
    registerNativeLoaderOnce();
    TempDir dir;
    const std::string path = dir.file("points.kvtp");
    writeFileBytes(path, loadPointsProject(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
    for (auto _ : state)
    {
        ProjectData project;
        if (!loadKVTP(path, 0, false, project))
            state.SkipWithError("the project did not load");
        benchmark::DoNotOptimize(project.load.loadPoints.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}
BENCHMARK(BM_ProjectFileLoadLoadPoints)->Args({1000, 30})->Args({4000, 30})->Unit(benchmark::kMillisecond);

// Saving the same project in place, as "-update" does after the load.
static void BM_ProjectFileSaveLoadPoints(benchmark::State& state)
{
    registerNativeLoaderOnce();
    TempDir dir;
    const std::string path = dir.file("points.kvtp");
    writeFileBytes(path, loadPointsProject(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
    ProjectData project;
    if (!loadKVTP(path, 0, false, project))
        state.SkipWithError("the project did not load");
    for (auto _ : state)
    {
        if (!writeKVTP(path, project))
            state.SkipWithError("the project was not written");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}
BENCHMARK(BM_ProjectFileSaveLoadPoints)->Args({4000, 30})->Unit(benchmark::kMillisecond);

// Reading a long engine loop list; each loop also loads its (tiny) recording.
static void BM_ProjectFileLoadLoops(benchmark::State& state)
{
    registerNativeLoaderOnce();
    TempDir dir;
    const std::string path = dir.file("loops.kvtp");
    writeFileBytes(dir.file("loop.wav"), pcm16Wav(std::vector<int16_t>(64, 1000), 1, 44100));
    writeFileBytes(path, loopsProject(static_cast<int>(state.range(0))));
    for (auto _ : state)
    {
        ProjectData project;
        if (!loadKVTP(path, 0, false, project))
            state.SkipWithError("the project did not load");
        benchmark::DoNotOptimize(project.engineLoops.loops.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ProjectFileLoadLoops)->Arg(16000)->Unit(benchmark::kMillisecond);
