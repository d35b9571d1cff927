#include "sonovar/panels/logic/LoadSimulationEditor.h"
#include "synthesis/LoadSimulationProcessor.h"
#include "synthesis/LoadSimulationRuntimeSettings.h"

#include "support/TestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace
{
constexpr int kBands = 60;
constexpr uint32_t kBlock = 1024;
constexpr int kDraggedBand = 30;

// Nine load points (every row of the panel used), each with 60 bands lifted or cut, so that
// every band has a filter in the processor.
LoadSimulationRuntimeSettings ninePointsOfSixtyBands()
{
    LoadSimulationRuntimeSettings settings;
    settings.loadPoints.clear();
    for (float load : {-1.0f, -0.75f, -0.5f, -0.25f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
    {
        LoadPoint point;
        point.load = load;
        for (int i = 0; i < kBands; ++i)
        {
            const float frequency = 30.0f * std::pow(2.0f, static_cast<float>(i) * 9.4f / kBands);
            const float gain = std::round(6.0f * std::sin(static_cast<float>(i) * 0.7f + load * 2.0f));
            point.bands.push_back({std::round(frequency * 100.0f) / 100.0f, gain == 0.0f ? 1.0f : gain, 4.318f});
        }
        settings.setLoadPoint(point);
    }
    return settings;
}

// One event of a gain slider dragged on the GUI thread: the row's value into the editor,
// which writes the shown point in both settings objects and hands the processor a new
// state (setSettings). 9 points x 60 bands; the dragged band swings between +12 and -12 dB.
// Outside the timing, the audio side renders the next block of a sine at that band's
// frequency; counter heard_next_block is the share of events whose new gain that block
// already carries, against the block before (1 when every change is heard from the next
// block).
void BM_EqualizerSliderEvent(benchmark::State& state)
{
    TempDir dir;
    LoadSimulationRuntimeSettings live = ninePointsOfSixtyBands();
    LoadSimulationProcessor processor;
    processor.setSettings(&live);
    LoadSimulationEditor editor(&live, &processor, dir.file("loadEQPresets.xml"), "");
    editor.refreshFromSettings();  // the default row: the point at load 0

    const double step = 6.283185307179586 * live.loadPoints[4].bands[kDraggedBand].frequency / 44100.0;
    std::vector<float> block(kBlock);
    double phase = 0.0;
    auto render = [&] {
        for (uint32_t i = 0; i < kBlock; ++i)
        {
            block[i] = static_cast<float>(0.25 * std::sin(phase));
            phase = std::fmod(phase + step, 6.283185307179586);
        }
        processor.updateRpm(3000.0f);
        processor.process(block.data(), kBlock);
        double sum = 0.0;
        for (float x : block)
            sum += static_cast<double>(x) * x;
        return std::sqrt(sum / kBlock);
    };
    processor.setLoad(0.0f);
    processor.updateLoad();
    double previous = render();

    int64_t events = 0;
    int64_t heard = 0;
    bool lifted = live.loadPoints[4].bands[kDraggedBand].gain > 0.0f;
    for (auto _ : state)
    {
        lifted = !lifted;
        editor.setRowGain(kDraggedBand, lifted ? 12 : -12);
        editor.applyEqualizer();

        state.PauseTiming();
        // +12 dB against -12 dB at the sine: the block's level tells them apart at once.
        const double rms = render();
        ++events;
        // 24 dB apart at the sine's band; its neighbours keep their own gains.
        if (lifted ? rms > 2.0 * previous : rms < 0.5 * previous)
            ++heard;
        previous = rms;
        state.ResumeTiming();
    }
    state.counters["heard_next_block"] = events > 0 ? static_cast<double>(heard) / static_cast<double>(events) : 0.0;
}
}  // namespace

BENCHMARK(BM_EqualizerSliderEvent)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
