#include "PitchMeasure.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace pitch_measure {
namespace {

// Peaks further than this below the strongest one are noise, leakage or weak partials.
constexpr double peakFloor = 0.1;
// The highest partial taken for the strongest peak, and how far from the whole multiple of the
// fundamental it may lie.
constexpr std::size_t highestPartial = 8;
constexpr double partialSpread = 0.03;
// Zero padding that keeps the interpolation between bins close to the peak.
constexpr std::size_t padding = 4;
// The Gaussian window's width in standard deviations: wide enough that its truncation leaves
// the spectrum a Gaussian, whose logarithm a parabola fits exactly.
constexpr double windowSpan = 8.0;

void fft(std::vector<std::complex<double>>& x) {
    const std::size_t n = x.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) std::swap(x[i], x[j]);
    }
    for (std::size_t length = 2; length <= n; length <<= 1) {
        const auto step = std::polar(1.0, -2.0 * std::numbers::pi / double(length));
        for (std::size_t start = 0; start < n; start += length) {
            std::complex<double> w = 1.0;
            for (std::size_t k = 0; k < length / 2; ++k) {
                const auto even = x[start + k];
                const auto odd = x[start + k + length / 2] * w;
                x[start + k] = even + odd;
                x[start + k + length / 2] = even - odd;
                w *= step;
            }
        }
    }
}

// Magnitudes of the Gaussian-windowed, zero-padded signal, its mean removed, up to half the rate.
std::vector<double> spectrum(std::span<const float> samples) {
    double mean = 0.0;
    for (float s : samples)
        mean += s;
    mean /= double(samples.size());

    std::size_t size = 1;
    while (size < padding * samples.size())
        size <<= 1;
    std::vector<std::complex<double>> x(size);
    const double centre = 0.5 * double(samples.size() - 1);
    const double sigma = double(samples.size()) / windowSpan;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = (double(i) - centre) / sigma;
        x[i] = (double(samples[i]) - mean) * std::exp(-0.5 * t * t);
    }
    fft(x);
    std::vector<double> magnitudes(size / 2);
    for (std::size_t k = 0; k < magnitudes.size(); ++k)
        magnitudes[k] = std::abs(x[k]);
    return magnitudes;
}

bool isPeak(const std::vector<double>& magnitudes, std::size_t k) {
    return magnitudes[k] >= magnitudes[k - 1] && magnitudes[k] >= magnitudes[k + 1];
}

// The top of the peak at bin k, between bins: the logarithm of a Gaussian peak is a parabola
// through the three bins around its top.
double interpolatedBin(const std::vector<double>& magnitudes, std::size_t k) {
    const double before = std::log(magnitudes[k - 1]);
    const double top = std::log(magnitudes[k]);
    const double after = std::log(magnitudes[k + 1]);
    const double curvature = before - 2.0 * top + after;
    return double(k) + (curvature < 0.0 ? 0.5 * (before - after) / curvature : 0.0);
}

} // namespace

double frequency(std::span<const float> samples, double sampleRate) {
    if (samples.size() < 4 || rms(samples) == 0.0) return 0.0;
    const auto magnitudes = spectrum(samples);
    const auto strongest =
        std::size_t(std::max_element(magnitudes.begin() + 1, magnitudes.end() - 1) - magnitudes.begin());
    if (magnitudes[strongest] == 0.0) return 0.0;
    const double binWidth = sampleRate / double(2 * magnitudes.size());
    // The strongest peak may be an upper partial: the fundamental is the lowest whole fraction of
    // it that is a peak too (a little off the exact fraction, as partials of strings are).
    for (std::size_t divisor = highestPartial; divisor > 1; --divisor) {
        const double target = double(strongest) / double(divisor);
        const double reach = std::max(2.0, partialSpread * target);
        const auto first = std::size_t(std::max(1.0, std::ceil(target - reach)));
        const auto last = std::min(magnitudes.size() - 2, std::size_t(target + reach));
        std::size_t best = 0;
        for (std::size_t k = first; k <= last; ++k)
            if (isPeak(magnitudes, k) && magnitudes[k] >= peakFloor * magnitudes[strongest] &&
                (best == 0 || magnitudes[k] > magnitudes[best]))
                best = k;
        if (best != 0) return interpolatedBin(magnitudes, best) * binWidth;
    }
    return interpolatedBin(magnitudes, strongest) * binWidth;
}

double rms(std::span<const float> samples) {
    double sum = 0.0;
    for (float s : samples)
        sum += double(s) * s;
    return samples.empty() ? 0.0 : std::sqrt(sum / double(samples.size()));
}

double peak(std::span<const float> samples) {
    double result = 0.0;
    for (float s : samples)
        result = std::max(result, std::fabs(double(s)));
    return result;
}

double cents(double frequency, double reference) {
    return 1200.0 * std::log2(frequency / reference);
}

} // namespace pitch_measure
