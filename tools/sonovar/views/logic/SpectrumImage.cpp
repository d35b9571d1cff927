/*
 * Renders a ramp's spectrogram into an RGB buffer and maps view pixels back to sample and bin.
 * compute turns away unusable requests, settles the frequency axis, works out once which bin each
 * row reads, scales the samples and then walks the columns, running an FFT wherever the window
 * start changes. Its buffers are members, so repeated calls reuse their storage. pixelToSpectrum
 * keeps no state and depends on the geometry and transform its caller passes.
 */
#include "sonovar/views/logic/SpectrumImage.h"

#include "sonovar/views/logic/Palette.h"
#include "sonovar/views/logic/SpectrumPointMapping.h"
#include "sonovar/views/logic/ViewTransform.h"
#include "synthesis/FFTUtil.h"

#include <algorithm>

SpectrumImageResult SpectrumImage::compute(const SpectrumImageRequest& request, ViewTransform& transform,
                                           FFTUtil& fft)
{
    const int width = request.width;
    const int height = request.height;
    const int n = request.sampleCount;
    const int fftSize = request.fftSize;
    // These checks come before any member or the transform is written, which is what keeps the
    // previous image intact on failure.
    if (width <= 0 || height <= 0)
        return SpectrumImageResult::NoView;
    if (n == 0 || request.samples == nullptr)
        return SpectrumImageResult::NoSamples;
    if (!(fftSize < n))
        return SpectrumImageResult::FftTooLarge;

    m_axis = makeFrequencyAxis(fftSize, request.frequencyOffset, request.frequencyRange);
    const int binCount = m_axis.binCount;
    // Has to run before binsPerRow and topRowFrequency, since it may rewrite the vertical part of
    // the transform that both are handed.
    const float bottomBin =
        applyFrequencyAxis(m_axis, height, request.frequencyOffset, request.recomputeFrequencyAxis, transform);
    const float rowStep = binsPerRow(m_axis, height, transform);
    m_maxFrequency = topRowFrequency(m_axis, height, bottomBin, transform);

    // Each row reads the same (fractional) bin in every column.
    const int magnitudeCount = fftSize / 2;
    m_rowBins.resize(static_cast<size_t>(height));
    m_rowFractions.resize(static_cast<size_t>(height));
    for (int k = 0; k < height; ++k)
    {
        const float r = std::clamp(k * rowStep + bottomBin, 0.0f, static_cast<float>(binCount - 1));
        const int b = static_cast<int>(r);
        m_rowBins[k] = b;
        // The last magnitude has no upper neighbour, so its fraction is 0 and the row takes that
        // bin alone. Otherwise r = 12.25 gives bin 12 and fraction 0.25, a quarter of the way to
        // bin 13.
        m_rowFractions[k] = b + 1 < magnitudeCount ? r - b : 0.0f;
    }

    m_ramp.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        m_ramp[i] = request.samples[i] * (1.0f / 32768.0f);
    // The extra element keeps the read of m_magnitudes[b + 1] in bounds when b is the last
    // magnitude.
    m_magnitudes.assign(static_cast<size_t>(magnitudeCount) + 1, 0.0f);
    m_pixels.resize(static_cast<size_t>(width) * height * 3);

    const float columnStart = static_cast<float>(transform.panX) / width * n;
    const float samplesPerColumn = static_cast<float>(transform.zoomX / width * n);
    // Keeps the window inside the ramp: with n = 44100 and fftSize = 16384 the last centre is
    // 35907, its window starts at 27715 and ends at sample 44098.
    const float lastCentre = static_cast<float>(n - 1 - fftSize / 2);
    const float contrast = static_cast<float>(request.contrast);
    // Starts are at least 0, so -1 makes the first column run the FFT.
    int previousStart = -1;
    for (int i = 0; i < width; ++i)
    {
        float centre = std::max(i * samplesPerColumn + columnStart, 0.0f);
        centre = std::min(centre, lastCentre);
        const int c = static_cast<int>(centre);
        const int start = static_cast<int>(std::max(c - fftSize * 0.5f, 0.0f));
        // Zoomed in far, neighbouring columns share a window: one FFT serves them all.
        if (start != previousStart)
        {
            fft.computeFFT(m_ramp.data() + start, fftSize, fftSize, m_magnitudes.data());
            previousStart = start;
        }
        for (int k = 0; k < height; ++k)
        {
            const int b = m_rowBins[k];
            const float m = m_magnitudes[b] + (m_magnitudes[b + 1] - m_magnitudes[b]) * m_rowFractions[k];
            const Rgb colour = interpolateColour(m / contrast);
            // Row k counts up from the lowest frequency while the buffer starts at the top, so k =
            // 0 lands in the last row.
            uint8_t* pixel = &m_pixels[(static_cast<size_t>(height - 1 - k) * width + i) * 3];
            pixel[0] = colour.r;
            pixel[1] = colour.g;
            pixel[2] = colour.b;
        }
    }
    m_width = width;
    m_height = height;
    return SpectrumImageResult::Computed;
}

// Bins grow upward and y grows downward, hence height - y. The clamps run in opposite orders: a
// bin ends at 0 or more even with no bins, whereas a sample can end below 0 when the ramp is
// shorter than half the FFT.
PointPos pixelToSpectrum(double x, double y, const SpectrumImageGeometry& geometry, const ViewTransform& transform)
{
    const int width = geometry.viewWidth;
    const int height = geometry.viewHeight;
    PointPos position;
    double sample = width > 0 ? (x * transform.zoomX + transform.panX) / width * geometry.sampleCount : 0.0;
    sample = std::max(sample, 0.0);
    position.sample = std::min(sample, static_cast<double>(geometry.sampleCount - 1 - geometry.fftSize / 2));
    double bin = height > 0 ? ((height - y) * transform.zoomY + transform.panY) / height * geometry.binCount : 0.0;
    bin = std::min(bin, static_cast<double>(geometry.binCount - 1));
    position.bin = std::max(bin, 0.0);
    return position;
}
