#pragma once

#include <fftw3.h>

#include <vector>

// Reusable FFTW3 single-precision transforms with two independent caches: the
// magnitude spectrum under a Hann window, and the linear cross-correlation of two
// blocks. Buffers and plans are rebuilt only when the transform size changes, so
// repeated calls of one size allocate nothing (apart from the correlation's two
// per-call scratch copies).
//
// One object is not thread-safe; separate objects may be used on separate threads,
// because plan creation and destruction are serialised process-wide.
class FFTUtil
{
public:
    FFTUtil() = default;
    ~FFTUtil();
    FFTUtil(const FFTUtil&) = delete;
    FFTUtil& operator=(const FFTUtil&) = delete;

    // Magnitudes |X[k]| of bins 0 .. fftSize/2 - 1 of the Hann-windowed block, not
    // normalised. The count samples of data are zero-filled or cut to fftSize.
    // magnitudes holds fftSize / 2 floats; it is left untouched when no plan can be made.
    void computeFFT(const float* data, int count, int fftSize, float* magnitudes);

    // Replaces out by the 2 * count - 1 values of the linear cross-correlation of the
    // first count samples of a and b (each zero-filled to count):
    // out[j] = sum over i of a[i + L] * b[i], lag L = j - (count - 1).
    // out is left untouched when no plan can be made.
    void computeAudioCrossCorrelation(int count, const float* a, int aCount, const float* b, int bCount,
                                      std::vector<float>& out);

private:
    // Replaces the buffers and plan held in input, output and plan by an input of n
    // floats, an output of bins complex values and a forward plan of length n.
    static bool createForwardR2CPlan(int bins, int n, float*& input, fftwf_complex*& output, fftwf_plan& plan);

    void applyHannWindow(int n, const float* source, float* destination);

    void releaseSpectrumCache();
    void releaseCorrelationCache();

    // Spectrum cache; m_spectrumSize is non-zero only while the buffers and plan match it.
    float* m_spectrumInput = nullptr;
    fftwf_complex* m_spectrumOutput = nullptr;
    fftwf_plan m_spectrumPlan = nullptr;
    int m_spectrumSize = 0;
    std::vector<float> m_window;

    // Correlation cache; m_correlationLength is non-zero only while everything below matches it.
    int m_correlationLength = 0;
    float* m_inputA = nullptr;
    float* m_inputB = nullptr;
    fftwf_complex* m_spectrumA = nullptr;
    fftwf_complex* m_spectrumB = nullptr;
    fftwf_complex* m_product = nullptr;
    float* m_result = nullptr;
    fftwf_plan m_planA = nullptr;
    fftwf_plan m_planB = nullptr;
    fftwf_plan m_inversePlan = nullptr;
};
