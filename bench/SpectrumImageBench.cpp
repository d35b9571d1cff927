#include "BenchRamps.h"
#include "sonovar/views/logic/SpectrumImage.h"
#include "sonovar/views/logic/ViewTransform.h"
#include "synthesis/FFTUtil.h"

#include <benchmark/benchmark.h>

// One spectrum image of a 10 s ramp at 1600 x 500 pixels, as every wheel notch
// over the views recomputes it; the FFT size is the argument. The FFT plan is
// warm, as it is after the first image.
static void BM_SpectrumImage(benchmark::State& state)
{
    const GranularSynthesisRuntimeSettings ramp = makeSweepRamp(0);
    SpectrumImageRequest request;
    request.samples = ramp.samples.data();
    request.sampleCount = static_cast<int>(ramp.samples.size());
    request.width = 1600;
    request.height = 500;
    request.fftSize = static_cast<int>(state.range(0));
    ViewTransform transform;
    FFTUtil fft;
    SpectrumImage image;
    if (image.compute(request, transform, fft) != SpectrumImageResult::Computed)
    {
        state.SkipWithError("no image");
        return;
    }
    for (auto _ : state)
    {
        image.compute(request, transform, fft);
        benchmark::DoNotOptimize(image.pixels().data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SpectrumImage)->RangeMultiplier(2)->Range(4096, 131072)->Unit(benchmark::kMillisecond);
