#include "sonovar/panels/logic/LoopEstimate.h"
#include "sonovar/panels/logic/LoopRowRules.h"
#include "synthesis/FFTUtil.h"
#include "synthesis/SteadyLoopSettings.h"

#include "support/NativeLoader.h"
#include "support/SoundFixtures.h"
#include "support/TestSupport.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Six recordings of the longest length taken, 524287 samples, at 1000 to 3500
// RPM, in rows whose ranges overlap between the roots.
struct SixLongLoops
{
    explicit SixLongLoops(bool ogg)
    {
        registerNativeLoaderOnce();
        for (int r = 0; r < 6; ++r)
        {
            const int root = 1000 + 500 * r;
            // The 8th harmonic of the root's base frequency, and a little of the base.
            const std::vector<float> samples = sineFrames(524287, 44100, {root / 120.0 * 8.0}, 0.5);
            const std::string path = folder.file("loop" + std::to_string(r) + (ogg ? ".ogg" : ".wav"));
            writeFileBytes(path, ogg ? encodeOgg(samples, 1, 44100) : pcm16Wav(toPcm16(samples), 1, 44100));
            LoopRowInput row;
            row.path = path;
            row.rpmRootText = std::to_string(root);
            row.rpmMinText = std::to_string(r == 0 ? root : root - 490);
            row.rpmMaxText = std::to_string(r == 5 ? root : root + 490);
            rows.push_back(row);
        }
    }

    TempDir folder;
    std::vector<LoopRowInput> rows;
};
}

// What the engine loop panel's rebuild does once an RPM text is accepted,
// without its widgets: the plan of the six rows, each file read into the
// list, the six estimates (transforms of 524288 points) and the loop chart's
// copy of the list. range(0): 0 PCM, 1 Ogg Vorbis.
static void BM_ApplyLoopRows(benchmark::State& state)
{
    static std::unique_ptr<SixLongLoops> fixtures[2];
    const bool ogg = state.range(0) == 1;
    if (fixtures[ogg] == nullptr)
        fixtures[ogg].reset(new SixLongLoops(ogg));
    const std::vector<LoopRowInput>& rows = fixtures[ogg]->rows;

    SteadyLoopSettings loops(1);
    FFTUtil fft;
    std::vector<std::string> estimates;
    for (auto _ : state)
    {
        loops.clear();
        for (const LoopRebuildStep& step : planLoopRebuild(rows))
        {
            if (step.kind == LoopRebuildStep::AddLoop)
                loops.addLoopData(step.path, step.rpmMin, step.rpmMax, step.rpmRoot, step.gain, step.curveAlpha);
        }
        estimates = estimateLoopFundamentals(fft, loops.loops, 6);
        std::vector<LoopData> chart = loops.loops;
        benchmark::DoNotOptimize(chart.data());
        benchmark::DoNotOptimize(estimates.data());
    }
    if (loops.loops.size() != 6 || estimates[5].empty())
        state.SkipWithError("the rows did not give six estimated loops");
    state.SetLabel(ogg ? "ogg" : "pcm");
}
BENCHMARK(BM_ApplyLoopRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
