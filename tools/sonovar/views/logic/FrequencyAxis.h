#pragma once

struct ViewTransform;

// The frequency axis of a spectrum image: which FFT bins the view spans for
// the display options Offset and Number of Frequencies (both in Hz).
struct FrequencyAxis
{
    double hzPerBin = 0.0;  // 44100 / FFT size
    double spanBins = 0.0;  // (range + offset) / hzPerBin, the bins up to the top frequency
    int binCount = 1;       // spanBins truncated, at most half the FFT size, at least 2 or else 1
};

FrequencyAxis makeFrequencyAxis(int fftSize, int frequencyOffset, int frequencyRange);

// The vertical part of the view transform for a view viewHeight pixels high
// (at least 1). When recompute is set, panY and zoomY are derived from the
// offset so that the bottom row shows the offset and the top row the top
// frequency; otherwise they keep what the zoom and pan gestures made of them.
// Returns the (fractional) bin at the bottom row.
float applyFrequencyAxis(const FrequencyAxis& axis, int viewHeight, int frequencyOffset, bool recompute,
                         ViewTransform& transform);

// Bins per pixel row.
float binsPerRow(const FrequencyAxis& axis, int viewHeight, const ViewTransform& transform);

// Hz at the top row: the top row's bin, within 0 .. binCount - 1, times Hz per bin.
float topRowFrequency(const FrequencyAxis& axis, int viewHeight, float bottomBin, const ViewTransform& transform);
