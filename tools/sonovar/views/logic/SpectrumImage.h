#pragma once

#include "sonovar/views/logic/FrequencyAxis.h"
#include "sonovar/views/logic/SpectrumPointMapping.h"

#include <cstdint>
#include <vector>

class FFTUtil;
struct ViewTransform;

// What a spectrum image is computed from: the ramp, the view size and the
// display options.
struct SpectrumImageRequest
{
    const int16_t* samples = nullptr;
    int sampleCount = 0;
    int width = 0;
    int height = 0;
    int fftSize = 16384;
    int contrast = 100;         // magnitude that maps to yellow
    int frequencyOffset = 0;    // Hz
    int frequencyRange = 500;   // Hz
    bool recomputeFrequencyAxis = false;
};

enum class SpectrumImageResult
{
    Computed,
    NoView,       // width or height 0: nothing computed, nothing changed
    NoSamples,
    FftTooLarge,  // the FFT size is not below the sample count
};

// The spectrogram of a ramp as W x H RGB pixels: one FFT (Hann window) per
// pixel column, centred on the column's sample position, coloured by
// magnitude / contrast through interpolateColour. Column positions follow the
// time zoom and pan; rows follow the frequency axis, whose vertical transform
// is written into the view transform when asked to recompute it.
class SpectrumImage
{
public:
    // Fills pixels() on Computed. On any other result the previous pixels and
    // the view transform stay as they were.
    SpectrumImageResult compute(const SpectrumImageRequest& request, ViewTransform& transform, FFTUtil& fft);

    // RGB, top row first; width() x height() x 3 bytes.
    const std::vector<uint8_t>& pixels() const { return m_pixels; }
    std::vector<uint8_t>& pixels() { return m_pixels; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    const FrequencyAxis& axis() const { return m_axis; }
    // Hz at the top row.
    float maxFrequency() const { return m_maxFrequency; }

private:
    std::vector<float> m_ramp;
    std::vector<float> m_magnitudes;
    std::vector<int> m_rowBins;
    std::vector<float> m_rowFractions;
    std::vector<uint8_t> m_pixels;
    int m_width = 0;
    int m_height = 0;
    FrequencyAxis m_axis;
    float m_maxFrequency = 0.0f;
};

// The geometry pixelToSpectrum maps through: the view size and sample count
// of the last image, its FFT size and bin count.
struct SpectrumImageGeometry
{
    int viewWidth = 0;
    int viewHeight = 0;
    int sampleCount = 0;
    int fftSize = 16384;
    int binCount = 1;
};

// Sample position and bin under a view pixel. The sample position is raised
// to at least 0, then lowered to at most sampleCount - 1 - fftSize / 2; the
// bin is clamped to 0 .. binCount - 1.
PointPos pixelToSpectrum(double x, double y, const SpectrumImageGeometry& geometry, const ViewTransform& transform);
