/*
 * Times a forward run of computeFFT over fixed-seed noise at three sizes and reports the
 * throughput in samples per second.
 */
#include "synthesis/FFTUtil.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

// One spectrum per iteration on a warm cache, as a view refresh does it.
static void BM_FFTUtilComputeFFT(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    std::mt19937 generator(1);
    std::uniform_real_distribution<float> distribution(-1.0f, 1.0f);
    std::vector<float> data(static_cast<size_t>(size));
    for (float& sample : data)
        sample = distribution(generator);
    // Room for half as many magnitudes as samples: 512 for an input of 1024.
    std::vector<float> magnitudes(static_cast<size_t>(size / 2));

    FFTUtil fft;
    // A first call outside the timed loop keeps first-use costs out of the result.
    fft.computeFFT(data.data(), size, size, magnitudes.data());
    for (auto _ : state)
    {
        fft.computeFFT(data.data(), size, size, magnitudes.data());
        benchmark::DoNotOptimize(magnitudes.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * size);
}
BENCHMARK(BM_FFTUtilComputeFFT)->Arg(1024)->Arg(16384)->Arg(131072);
