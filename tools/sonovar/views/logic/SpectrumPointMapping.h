#pragma once

// A place in the spectrum: a sample position of the ramp and an FFT bin
// (fractional).
struct PointPos
{
    double sample = 0.0;
    double bin = 0.0;
};

// The copy of the view geometry that a spectrum view's layers and points are
// mapped through: the view's client size, the ramp's sample count, the view
// transform (time part copied at every layer redraw, frequency part at every
// image computation) and the frequency axis of the last image.
class SpectrumPointMapping
{
public:
    // Pixel column of a sample position; -1 when there are no samples.
    double pixelX(double sample) const;
    // Pixel row of a bin; 0 when the axis spans no bins.
    double pixelY(double bin) const;
    // Sample position under a pixel column, at least 0, then at most
    // sampleCount - 1 - half the FFT size.
    double sampleAt(double x) const;
    // Bin under a pixel row, within 0 .. binCount - 1.
    double binAt(double y) const;
    PointPos positionAt(double x, double y) const { return {sampleAt(x), binAt(y)}; }

    int viewWidth = 0;
    int viewHeight = 0;
    int sampleCount = 0;
    float zoomX = 1.0f;
    float zoomY = 1.0f;
    float panX = 0.0f;
    float panY = 0.0f;
    float hzPerBin = 1.0f;  // 44100 / FFT size
    float binCount = 0.0f;  // bins the frequency axis spans
};
