#include "synthesis/FFTUtil.h"

#include "base/Logger.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <mutex>

namespace
{
// FFTW's planner keeps process-wide state and is not thread-safe, so every plan
// creation and destruction of every FFTUtil goes through this one lock. Executing a
// plan touches only the plan and its buffers and needs no lock.
std::mutex& plannerMutex()
{
    static std::mutex mutex;
    return mutex;
}

fftwf_plan planForward(int n, float* input, fftwf_complex* output)
{
    std::lock_guard<std::mutex> lock(plannerMutex());
    return fftwf_plan_dft_r2c_1d(n, input, output, FFTW_ESTIMATE);
}

// A complex-to-real transform overwrites its input anyway; the flag only says we know.
// FFTW_ESTIMATE keeps a size change free of measurements here as well.
fftwf_plan planInverse(int n, fftwf_complex* input, float* output)
{
    std::lock_guard<std::mutex> lock(plannerMutex());
    return fftwf_plan_dft_c2r_1d(n, input, output, FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
}

void destroyPlan(fftwf_plan& plan)
{
    if (plan)
    {
        std::lock_guard<std::mutex> lock(plannerMutex());
        fftwf_destroy_plan(plan);
    }
    plan = nullptr;
}

template <typename T>
T* allocateBuffer(int count)
{
    return static_cast<T*>(fftwf_malloc(sizeof(T) * static_cast<size_t>(count)));
}

template <typename T>
void freeBuffer(T*& buffer)
{
    if (buffer)
        fftwf_free(buffer);
    buffer = nullptr;
}

struct FftwFree
{
    void operator()(float* buffer) const { fftwf_free(buffer); }
};
using ScratchBuffer = std::unique_ptr<float, FftwFree>;

// The first min(sourceCount, count) samples of source, then zeros up to count.
void copyZeroFilled(float* destination, int count, const float* source, int sourceCount)
{
    const int copied = std::min(sourceCount, count);
    std::copy(source, source + copied, destination);
    std::fill(destination + copied, destination + count, 0.0f);
}
}

FFTUtil::~FFTUtil()
{
    releaseSpectrumCache();
    releaseCorrelationCache();
}

bool FFTUtil::createForwardR2CPlan(int bins, int n, float*& input, fftwf_complex*& output, fftwf_plan& plan)
{
    destroyPlan(plan);
    freeBuffer(output);
    freeBuffer(input);

    // No plan exists for a non-positive length; asking the allocator first would
    // request an absurd block for a negative one.
    if (n >= 1 && bins >= 1)
    {
        input = allocateBuffer<float>(n);
        output = allocateBuffer<fftwf_complex>(bins);
        if (input && output)
            plan = planForward(n, input, output);
    }
    if (!plan)
    {
        Logger::instance()->error("Error: FFTUtil::createForwardR2CPlan: Unable to create plan\n.");
        return false;
    }
    return true;
}

void FFTUtil::applyHannWindow(int n, const float* source, float* destination)
{
    if (static_cast<int>(m_window.size()) != n)
    {
        m_window.resize(static_cast<size_t>(n));
        const float step = 1.0f / static_cast<float>(n - 1);
        for (int i = 0; i < n; ++i)
            m_window[i] = (1.0f - std::cos(6.2831855f * static_cast<float>(i) * step)) * 0.5f;
    }
    for (int i = 0; i < n; ++i)
        destination[i] = m_window[i] * source[i];
}

void FFTUtil::computeFFT(const float* data, int count, int fftSize, float* magnitudes)
{
    if (fftSize != m_spectrumSize)
    {
        if (!createForwardR2CPlan(fftSize / 2 + 1, fftSize, m_spectrumInput, m_spectrumOutput, m_spectrumPlan))
        {
            // The old size must not survive its buffers: a later call of that size
            // would run a missing plan on buffers of another length.
            releaseSpectrumCache();
            Logger::instance()->error("Error: FFTUtil::computeFFT: Unable to create plan\n.");
            return;
        }
        m_spectrumSize = fftSize;
    }

    copyZeroFilled(m_spectrumInput, fftSize, data, count);
    applyHannWindow(fftSize, m_spectrumInput, m_spectrumInput);
    fftwf_execute(m_spectrumPlan);

    if (!m_spectrumOutput)
    {
        Logger::instance()->log("FFTUtil::computeFFT: computePowerSpectrum: No result.\n");
        return;
    }
    for (int k = 0; k < fftSize / 2; ++k)
    {
        const float re = m_spectrumOutput[k][0];
        const float im = m_spectrumOutput[k][1];
        magnitudes[k] = std::sqrt(re * re + im * im);
    }
}

// Linear cross-correlation through one circular correlation of length N = 2 * count - 1:
// a is shifted right by count - 1 zeros and b followed by count - 1 zeros, so no product
// wraps around. The inverse transform of conj(B) * A / N then holds, at index j, the sum
// of a[i + L] * b[i] for lag L = j - (count - 1).
void FFTUtil::computeAudioCrossCorrelation(int count, const float* a, int aCount, const float* b, int bCount,
                                           std::vector<float>& out)
{
    const int length = 2 * count - 1;
    if (length != m_correlationLength)
    {
        const bool madeA = createForwardR2CPlan(length, length, m_inputA, m_spectrumA, m_planA);
        const bool madeB = createForwardR2CPlan(length, length, m_inputB, m_spectrumB, m_planB);

        destroyPlan(m_inversePlan);
        freeBuffer(m_product);
        freeBuffer(m_result);
        if (length >= 1)
        {
            m_product = allocateBuffer<fftwf_complex>(length);
            m_result = allocateBuffer<float>(length);
            if (m_product && m_result)
                m_inversePlan = planInverse(length, m_product, m_result);
        }

        if (!m_inversePlan)
        {
            releaseCorrelationCache();
            Logger::instance()->error("Error: FFTUtil::createForwardR2CPlan: Unable to create plan\n.");
            Logger::instance()->error("Error: FFTUtil::computeAudioCrossCorrelation: Unable to create plan\n.");
            return;
        }
        if (!madeA || !madeB)
        {
            releaseCorrelationCache();
            Logger::instance()->error("Error: FFTUtil::computeAudioCrossCorrelation: Unable to create plan\n.");
            return;
        }
        m_correlationLength = length;
    }

    ScratchBuffer scratchA(allocateBuffer<float>(count));
    ScratchBuffer scratchB(allocateBuffer<float>(count));
    copyZeroFilled(scratchA.get(), count, a, aCount);
    copyZeroFilled(scratchB.get(), count, b, bCount);

    std::fill(m_inputA, m_inputA + (count - 1), 0.0f);
    std::copy(scratchA.get(), scratchA.get() + count, m_inputA + (count - 1));
    std::copy(scratchB.get(), scratchB.get() + count, m_inputB);
    std::fill(m_inputB + count, m_inputB + length, 0.0f);

    fftwf_execute(m_planA);
    fftwf_execute(m_planB);

    const float n = static_cast<float>(length);
    for (int k = 0; k <= length / 2; ++k)
    {
        const float reA = m_spectrumA[k][0];
        const float imA = m_spectrumA[k][1];
        const float reB = m_spectrumB[k][0];
        const float imB = m_spectrumB[k][1];
        m_product[k][0] = (reB * reA + imB * imA) / n;
        m_product[k][1] = (reB * imA - imB * reA) / n;
    }
    fftwf_execute(m_inversePlan);

    out.assign(m_result, m_result + length);
}

void FFTUtil::releaseSpectrumCache()
{
    destroyPlan(m_spectrumPlan);
    freeBuffer(m_spectrumOutput);
    freeBuffer(m_spectrumInput);
    m_spectrumSize = 0;
}

void FFTUtil::releaseCorrelationCache()
{
    destroyPlan(m_inversePlan);
    destroyPlan(m_planB);
    destroyPlan(m_planA);
    freeBuffer(m_result);
    freeBuffer(m_product);
    freeBuffer(m_spectrumB);
    freeBuffer(m_spectrumA);
    freeBuffer(m_inputB);
    freeBuffer(m_inputA);
    m_correlationLength = 0;
}
