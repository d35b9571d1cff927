#pragma once

#include <string>
#include <vector>

class FFTUtil;
struct LoopData;

// The steady-loop panel's estimate of a loop's fundamental, without the
// toolkit. A loop is recorded at a steady RPM whose base frequency is
// RPM / 120 Hz; its spectrum peaks at one of the harmonics, of an order the
// estimate picks so that the fundamental comes closest to the recorded root.

// Transform size for count samples: count itself when it is a power of two,
// else the next power of two (the block is zero-padded). 0 for no samples.
int loopFftSize(int count);

// The loop's samples as floats: an Ogg loop is read again from its file, a
// PCM loop converted (sample / 32768). False when there is nothing to read.
bool loopSamplesForEstimate(const LoopData& loop, std::vector<float>& samples);

// Frequency (Hz) of the strongest bin of the Hann-windowed spectrum of
// samples at 44100 Hz: 44100 / N x the bin (the first of equal maxima), N
// from loopFftSize. magnitudes is scratch space, kept between calls.
float loopPeakFrequency(FFTUtil& fft, const std::vector<float>& samples, std::vector<float>& magnitudes);

struct HarmonicChoice
{
    int order = 0;    // the harmonic the peak is taken for, 5 to 14
    float f0 = 0.0f;  // peak / order, Hz
    int rpm = 0;      // trunc(f0 x 120)
};

// The harmonic order of a spectrum peak for a loop recorded at rpmRoot: of
// orders 5 to 14, the first whose fundamental's RPM is within 50 of the
// root; when none is, the closest one (the lowest order on ties).
HarmonicChoice chooseHarmonicOrder(float peakFrequency, float rpmRoot);

// The estimate texts of the first rowCount loops, in list order: "" where a
// loop cannot be read again or its estimate lies outside its RPM range (the
// row keeps what it shows). A loop whose samples come out empty is logged.
// The transforms run on fft, which keeps its plan between loops of one size.
std::vector<std::string> estimateLoopFundamentals(FFTUtil& fft, const std::vector<LoopData>& loops, size_t rowCount);

// The estimate as the row shows it: f0 with two decimals, "/", the RPM
// ("12.50/1500").
std::string formatEstimate(float f0, int rpm);
