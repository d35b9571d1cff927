#pragma once

#include <vector>

struct ViewTransform;

// Most points a waveform is drawn with.
constexpr int kMaxWavePoints = 20000;

// The samples a waveform is drawn from: as they are up to kMaxWavePoints,
// otherwise resampled (linear interpolation) to exactly kMaxWavePoints, the
// first output at the first sample and the last at the last.
std::vector<float> reduceForDrawing(const std::vector<float>& samples);

struct WavePoint
{
    double x = 0.0;
    double y = 0.0;
};

// A waveform drawn into width x height pixels: point i at
// x = width * i / count (then through the shared time zoom and pan when
// transform is given) and at a height normalised between the smallest and
// largest value, the largest on the top row. Values that are all equal lie at
// mid-height.
std::vector<WavePoint> wavePoints(const std::vector<float>& samples, int width, int height,
                                  const ViewTransform* transform);

// How many of a waveform's count - 1 segments are drawn orange; the rest (the
// last fadeSamples segments, all of them when fadeSamples reaches the count)
// are drawn yellow and thicker.
int orangeSegmentCount(int count, int fadeSamples);
