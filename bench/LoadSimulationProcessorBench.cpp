#include "synthesis/LoadSimulationProcessor.h"
#include "synthesis/LoadSimulationRuntimeSettings.h"
#include "synthesis/RuntimeSettingsTables.h"

#include "BlockTimer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <time.h>
#include <vector>

namespace
{
constexpr uint32_t kRate = 44100;
constexpr uint32_t kBlock = 1024;
constexpr double kBlockSeconds = static_cast<double>(kBlock) / kRate;  // 23.2 ms
constexpr int kSweepBlocks = 200;  // blocks for one RPM sweep from low to high
constexpr float kLowRpm = 800.0f;
constexpr float kHighRpm = 7000.0f;

// Five load points, each with all 29 editor bands lifted or cut (so every band gets a
// filter), every distortion band driven and the oscillator at depth.
LoadSimulationRuntimeSettings makeSettings(float variation)
{
    LoadSimulationRuntimeSettings settings;
    settings.inputGain = 0.8f;
    settings.outputGain = 0.9f;
    settings.lowMaxFrequency = 250.0f;
    settings.midMaxFrequency = 2500.0f;
    settings.lowType = 1;
    settings.midType = 6;
    settings.highType = 3;
    settings.lfoEnabled = true;
    settings.waveform = 1;
    settings.harmonic = 6;
    settings.fadeStartRpm = 1000.0f;
    settings.fadeEndRpm = 3000.0f;
    settings.fadeMinScale = 0.2f;
    for (float load : {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f})
    {
        LoadPoint point;
        point.load = load;
        point.lfoAmplitudeDb = 3.0f + load;
        point.lfoOffsetDb = -1.0f;
        for (int i = 0; i < EqBandFrequencyCount; ++i)
        {
            const float gain = 6.0f * std::sin(static_cast<float>(i) * 0.7f + load * 2.0f + variation);
            point.bands.push_back({EqBandFrequencies[i], gain == 0.0f ? 0.5f : gain, 4.318f});
        }
        point.driveLow = 0.3f + 0.2f * load;
        point.driveMid = 0.5f;
        point.driveHigh = 0.4f - 0.1f * load;
        point.wet = 0.8f;
        point.dry = 0.2f;
        point.gainDb = -2.0f * load;
        settings.setLoadPoint(point);
    }
    return settings;
}

// One block of 1024 samples per iteration in the mixer's calling order (updateRpm,
// updateLoad when the load moved, process) while the RPM sweeps up and down and the load
// swings between -1 and 1, changing on every block. With settings=1 the GUI side publishes
// new settings every 8th block (outside the timing), so the blocks that take them over are
// measured too. Counters: mean and worst block as a fraction of the block's real time
// (23.2 ms), by the wall clock and by the thread's CPU time, and the 99.9th percentile.
void BM_LoadSimulationProcess(benchmark::State& state)
{
    const bool republish = state.range(0) != 0;
    LoadSimulationRuntimeSettings settings[2] = {makeSettings(0.0f), makeSettings(0.4f)};
    LoadSimulationProcessor processor;
    processor.setSettings(&settings[0]);

    std::mt19937 random(3);
    std::normal_distribution<float> noise(0.0f, 0.05f);
    std::vector<float> source(kBlock * 16);
    for (size_t k = 0; k < source.size(); ++k)
        source[k] = 0.3f * std::sin(0.05f * static_cast<float>(k)) + noise(random);
    std::vector<float> block(kBlock);

    int position = 0;
    float load = 0.0f;
    BlockTimer timer(kBlockSeconds);
    for (auto _ : state)
    {
        const int phase = position % (2 * kSweepBlocks);
        const int step = phase <= kSweepBlocks ? phase : 2 * kSweepBlocks - phase;
        const float rpm = kLowRpm + (kHighRpm - kLowRpm) * static_cast<float>(step) / kSweepBlocks;
        load = std::sin(static_cast<float>(position) * 0.037f);
        std::copy(source.begin() + (position % 16) * kBlock, source.begin() + (position % 16 + 1) * kBlock,
                  block.begin());
        if (republish && position % 8 == 0)
            processor.setSettings(&settings[(position / 8) % 2]);
        ++position;

        timer.time([&] {
            processor.updateRpm(rpm);
            if (processor.getLoad() != load)
            {
                processor.setLoad(load);
                processor.updateLoad();
            }
            processor.process(block.data(), kBlock);
            benchmark::DoNotOptimize(block.data());
        });
    }
    timer.report(state);
    state.SetItemsProcessed(state.iterations() * kBlock);
}
}  // namespace

BENCHMARK(BM_LoadSimulationProcess)->ArgName("settings")->Arg(0)->Arg(1)->MinTime(2.0);
