/*
 * Turns audio into single figures that describe how it sounds, and renders tracker modules to the
 * audio that is measured. Stereo buffers are interleaved left, right, and a frame is one such
 * pair. The spectral measures rest on one FFT class: the loop measures take a transform of exactly
 * one pass, while the others cut the signal into Hann windows. The output of one step can feed
 * another: the row starts gathered while rendering are the kind of grid the onset measure compares
 * against, and the chroma frames are what the repetition measure takes. Nothing is kept between
 * calls, and each measure builds its own tables.
 */
#include "tests/songs/song_measures.h"

#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <complex>
#include <exception>
#include <map>
#include <numbers>
#include <set>
#include <tuple>

namespace measures {
namespace {

using Complex = std::complex<double>;

// The plain product: std::complex's operator* checks for infinities and NaNs on every call.
Complex times(Complex a, Complex b) {
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// In-place radix-2 FFT of one size (a power of two), its tables made once.
class Fft {
public:
    // The size n must be a power of two, since both the bit reversal and the doubling passes in
    // transform rely on it.
    explicit Fft(std::size_t n) : n_(n), reversed_(n), twiddles_(n / 2) {
        int bits = 0;
        while ((std::size_t{1} << bits) < n) ++bits;
        // Each index is paired with its mirror image in binary: for n = 8, index 3 (011) maps to 6
        // (110).
        for (std::size_t i = 0; i < n; ++i) {
            std::size_t r = 0;
            for (int b = 0; b < bits; ++b)
                if (i & (std::size_t{1} << b)) r |= std::size_t{1} << (bits - 1 - b);
            reversed_[i] = r;
        }
        // Half a turn of the unit circle is enough, because the butterflies get the other half by
        // subtracting instead of adding.
        for (std::size_t k = 0; k < n / 2; ++k) {
            const double angle = -2 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n);
            twiddles_[k] = Complex(std::cos(angle), std::sin(angle));
        }
    }

    // The vector must hold n_ values; its size is not checked. The result is not scaled.
    void forward(std::vector<Complex>& a) const { transform(a, false); }
    void inverse(std::vector<Complex>& a) const {
        // The division by n_ makes forward followed by inverse give back the input, which dft
        // relies on for its convolution.
        transform(a, true);
        for (Complex& x : a) x /= static_cast<double>(n_);
    }

private:
    void transform(std::vector<Complex>& a, bool inverse) const {
        // The test i < reversed_[i] swaps each pair once; without it the second visit would undo
        // the first.
        for (std::size_t i = 0; i < n_; ++i)
            if (i < reversed_[i]) std::swap(a[i], a[reversed_[i]]);
        // Each pass joins transforms of len / 2 points into transforms of len points. The stride
        // lets one table serve every pass: for n_ = 8 and len = 4 it is 2, so entries 0 and 2 are
        // used.
        for (std::size_t len = 2; len <= n_; len <<= 1) {
            const std::size_t stride = n_ / len;
            for (std::size_t i = 0; i < n_; i += len) {
                for (std::size_t k = 0; k < len / 2; ++k) {
                    const Complex w = inverse ? std::conj(twiddles_[k * stride]) : twiddles_[k * stride];
                    const Complex u = a[i + k], v = times(a[i + k + len / 2], w);
                    a[i + k] = u + v;
                    a[i + k + len / 2] = u - v;
                }
            }
        }
    }

    std::size_t n_;
    std::vector<std::size_t> reversed_;
    std::vector<Complex> twiddles_;
};

// Gives the smallest power of two that is at least n: 9 gives 16, 8 stays 8, and 0 gives 1.
std::size_t next_power_of_two(std::size_t n) {
    std::size_t p = 1;
    while (p < n) p <<= 1;
    return p;
}

// The DFT of exactly x.size() points (Bluestein's chirp transform for sizes that are not powers
// of two), so that one pass of a loop is analysed without padding or windowing.
std::vector<Complex> dft(const std::vector<double>& x) {
    const std::size_t n = x.size();
    if (n == 0) return {};
    // A power of two has a single bit set, so clearing the lowest one leaves zero, and the plain
    // FFT then does the work.
    if ((n & (n - 1)) == 0) {
        std::vector<Complex> a(x.begin(), x.end());
        Fft(n).forward(a);
        return a;
    }
    // The chirp method rewrites jk as (j² + k² - (k - j)²) / 2, which turns the DFT into a
    // convolution. The differences k - j take 2n - 1 values, so a circular convolution of at least
    // that length keeps the wanted outputs free of wraparound. For n = 5 that is 9, rounded up to
    // 16.
    const std::size_t m = next_power_of_two(2 * n - 1);
    std::vector<Complex> chirp(n);
    for (std::size_t k = 0; k < n; ++k) {
        // The chirp repeats when k² grows by 2n, so reducing first changes nothing and keeps the
        // angle small enough for accurate sines. The reduction is done in integers: for n = 5 and
        // k = 4, 16 becomes 6.
        const double k2 = static_cast<double>((static_cast<unsigned long long>(k) * k) % (2 * n));
        const double angle = std::numbers::pi * k2 / static_cast<double>(n);
        chirp[k] = Complex(std::cos(angle), -std::sin(angle));
    }
    std::vector<Complex> a(m), b(m);
    for (std::size_t k = 0; k < n; ++k) a[k] = x[k] * chirp[k];
    b[0] = std::conj(chirp[0]);
    // Negative differences sit at the end of the circular buffer, and the chirp is even in k, so
    // b[m - k] takes the same value as b[k].
    for (std::size_t k = 1; k < n; ++k) b[k] = b[m - k] = std::conj(chirp[k]);
    const Fft fft(m);
    fft.forward(a);
    fft.forward(b);
    for (std::size_t i = 0; i < m; ++i) a[i] = times(a[i], b[i]);
    fft.inverse(a);
    std::vector<Complex> out(n);
    // Only the first n entries of the convolution are outputs of the DFT; the rest are a
    // by-product of the padding.
    for (std::size_t k = 0; k < n; ++k) out[k] = times(a[k], chirp[k]);
    return out;
}

// This is the periodic form, dividing by n and not n - 1: for n = 4 the weights are 0, 0.5, 1,
// 0.5. Copies shifted by half a window then add up to a constant when n is even.
std::vector<double> hann(std::size_t n) {
    std::vector<double> w(n);
    for (std::size_t i = 0; i < n; ++i) w[i] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / static_cast<double>(n));
    return w;
}

// Must stay a power of two for Fft. Callers work out their bin width from this constant, so they
// have to call welch with its default size.
constexpr std::size_t kWelchSize = 8192;

// Mean power spectrum (bins 0..size/2) over Hann windows of `size` frames, half overlapped, of
// one signal, or the sum of two (transformed together as the real and imaginary parts). A buffer
// shorter than one window is analysed as one window over all of it, padded with zeros.
std::vector<double> welch(std::span<const float> x, std::span<const float> y = {}, std::size_t size = kWelchSize) {
    std::vector<double> power(size / 2 + 1, 0.0);
    if (x.empty()) return power;
    // A second signal of another length is ignored, which is also how the empty default means one
    // signal only.
    const bool pair = y.size() == x.size();
    const std::size_t length = std::min(x.size(), size);
    const std::vector<double> window = hann(length);
    const Fft fft(size);
    std::vector<Complex> a(size);
    int windows = 0;
    // Only full windows are taken, so a tail that does not fill one is left out: 20000 frames at
    // size 8192 give starts 0, 4096 and 8192, and the last 3616 frames go unread.
    for (std::size_t start = 0; start + length <= x.size(); start += size / 2) {
        std::fill(a.begin(), a.end(), Complex(0));
        for (std::size_t i = 0; i < length; ++i) a[i] = Complex(x[start + i], pair ? y[start + i] : 0.0f) * window[i];
        fft.forward(a);
        for (std::size_t k = 0; k <= size / 2; ++k) {
            // |X(k)|^2 + |Y(k)|^2 = (|A(k)|^2 + |A(size - k)|^2) / 2 for real x and y.
            power[k] += pair ? (std::norm(a[k]) + std::norm(a[(size - k) % size])) / 2 : std::norm(a[k]);
        }
        ++windows;
        if (length < size) break;
    }
    // At least one window has run by now, because length never exceeds x.size(). The power is not
    // normalised for window or size, so it is fit for ratios between bins, not for absolute
    // levels.
    for (double& p : power) p /= windows;
    return power;
}

// Averages the two channels; an unpaired last sample is dropped.
std::vector<float> mix_down(std::span<const float> stereo) {
    std::vector<float> mono(stereo.size() / 2);
    for (std::size_t i = 0; i < mono.size(); ++i) mono[i] = 0.5f * (stereo[2 * i] + stereo[2 * i + 1]);
    return mono;
}

// Returns the share of the power, mean excluded, that lies in the strongest hundredth of the bins:
// near 1 for a few steady partials, low for noise. The vector is taken by value because the mean
// is subtracted in place.
double static_share_of(std::vector<double> pass) {
    if (pass.empty()) return 0;
    double mean = 0;
    for (double v : pass) mean += v;
    mean /= static_cast<double>(pass.size());
    for (double& v : pass) v -= mean;
    const std::vector<Complex> spectrum = dft(pass);
    // The input is real, so the upper half of the spectrum mirrors the lower and is left out.
    std::vector<double> power(pass.size() / 2 + 1);
    for (std::size_t k = 0; k < power.size(); ++k) power[k] = std::norm(spectrum[k]);
    double total = 0;
    for (double p : power) total += p;
    // A constant pass leaves only rounding residue once its mean is gone; it scores 0 here instead
    // of a ratio of residues.
    if (total <= 1e-18 * static_cast<double>(pass.size())) return 0;
    // One percent, rounded up: a pass of 1000 samples has 501 bins, so the top 6 are summed.
    const std::size_t top = std::max<std::size_t>(1, (power.size() + 99) / 100);
    std::partial_sort(power.begin(), power.begin() + static_cast<std::ptrdiff_t>(top), power.end(), std::greater<>());
    double in_top = 0;
    for (std::size_t k = 0; k < top; ++k) in_top += power[k];
    return in_top / total;
}

}  // namespace

double loop_static_share(std::span<const float> pass) { return static_share_of({pass.begin(), pass.end()}); }

double loop_static_share(std::span<const std::int16_t> pass) { return static_share_of({pass.begin(), pass.end()}); }

std::optional<double> sample_loop_static_share(std::span<const std::int16_t> frames, std::size_t loop_start,
                                               std::size_t loop_length, bool ping_pong) {
    // The length is compared with what remains after loop_start, so the sum of the two cannot
    // overflow. The middle test must come before the subtraction, which would otherwise wrap below
    // zero.
    if (loop_length == 0 || loop_start > frames.size() || loop_length > frames.size() - loop_start) return std::nullopt;
    std::vector<double> pass(frames.begin() + static_cast<std::ptrdiff_t>(loop_start),
                             frames.begin() + static_cast<std::ptrdiff_t>(loop_start + loop_length));
    if (ping_pong && loop_length > 2) pass.insert(pass.end(), pass.rbegin() + 1, pass.rend() - 1);
    return static_share_of(std::move(pass));
}

// Sums the power between 5 and 20 kHz that stands out from its surroundings as narrow lines, as a
// share of all power in that range.
double high_tonal_line_share(std::span<const float> mono, double sample_rate) {
    if (mono.empty() || sample_rate <= 0) return 0;
    const std::vector<double> power = welch(mono);
    const double bin_hz = sample_rate / static_cast<double>(kWelchSize);
    // Rounding up here and down below keeps both ends inside the range: at 48000 Hz a bin is about
    // 5.86 Hz wide, giving bins 854 to 3413.
    const std::size_t first = static_cast<std::size_t>(std::ceil(5000 / bin_hz));
    const std::size_t last = std::min(power.size() - 1, static_cast<std::size_t>(std::floor(20000 / bin_hz)));
    // At a low sample rate the spectrum ends before 5 kHz, so there is nothing to measure.
    if (first > last) return 0;
    constexpr std::size_t kAround = 64;
    double band = 0, in_lines = 0;
    std::vector<double> neighbours;
    for (std::size_t k = first; k <= last; ++k) {
        band += power[k];
        // The neighbourhood is up to 129 bins, the bin itself included, and is cut short at the
        // ends of the spectrum.
        const std::size_t lo = k > kAround ? k - kAround : 0;
        const std::size_t hi = std::min(power.size() - 1, k + kAround);
        neighbours.assign(power.begin() + static_cast<std::ptrdiff_t>(lo), power.begin() + static_cast<std::ptrdiff_t>(hi + 1));
        const auto middle = neighbours.begin() + static_cast<std::ptrdiff_t>(neighbours.size() / 2);
        // The median serves as the noise floor because a few strong lines nearby hardly move it.
        // nth_element reorders the vector, which is why it is refilled for each bin.
        std::nth_element(neighbours.begin(), middle, neighbours.end());
        const double floor = *middle;
        // A line must reach ten times the floor, which is 10 dB, and only its excess counts: over
        // a floor of 2, a bin of 50 adds 48 and a bin of 19 adds nothing.
        if (power[k] >= 10 * floor) in_lines += power[k] - floor;
    }
    return band > 0 ? in_lines / band : 0;
}

// Plays the module through once and collects the audio with the frames at which the row changes. A
// std::exception while loading or rendering gives nullopt, and audio gathered so far is dropped.
std::optional<Render> render_once(std::span<const std::uint8_t> module_bytes) {
    try {
        openmpt::module mod(reinterpret_cast<const std::byte*>(module_bytes.data()), module_bytes.size());
        // Zero repeats makes the reads return 0 at the end of the song, which is what ends the
        // loop below.
        mod.set_repeat_count(0);
        Render render;
        // Small blocks, so the row the player is on is known to within one of them.
        constexpr std::size_t kBlock = 64;
        std::vector<float> buffer(2 * kBlock);
        // No real position is -1, so the first block always records a row start.
        int order = -1, row = -1;
        for (;;) {
            const int now_order = mod.get_current_order(), now_row = mod.get_current_row();
            const std::size_t n = mod.read_interleaved_stereo(static_cast<std::int32_t>(kRenderRate), kBlock, buffer.data());
            if (n == 0) break;
            // The position read before a block is the row its first frame plays.
            if (now_order != order || now_row != row) render.row_frames.push_back(render.frames());
            order = now_order;
            row = now_row;
            // The last block can be short, so only the n frames actually read are copied, two
            // floats each.
            render.stereo.insert(render.stereo.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(2 * n));
        }
        return render;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

Balance balance(std::span<const float> stereo, double sample_rate) {
    Balance result;
    // Too little input or a bad rate returns the Balance as it was default-initialised.
    if (stereo.size() < 2 || sample_rate <= 0) return result;
    std::vector<float> left(stereo.size() / 2), right(stereo.size() / 2);
    double peak = 0, sum = 0;
    for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] = stereo[2 * i];
        right[i] = stereo[2 * i + 1];
    }
    for (float v : stereo) {
        peak = std::max(peak, static_cast<double>(std::fabs(v)));
        sum += static_cast<double>(v) * v;
    }
    // The channels' powers are added, not their samples, so content in opposite phase does not
    // cancel as it would in a mono mix.
    const std::vector<double> power = welch(left, right);
    const double bin_hz = sample_rate / static_cast<double>(kWelchSize);
    double total = 0;
    for (double p : power) total += p;
    // One octave around the centre, as dB relative to the whole spectrum: 63 Hz covers about 44.5
    // to 89.1 Hz. The lower edge is included and the upper is not, so adjoining octaves share no
    // bin.
    auto band = [&](double centre) {
        double e = 0;
        for (std::size_t k = 0; k < power.size(); ++k) {
            const double f = static_cast<double>(k) * bin_hz;
            if (f >= centre / std::numbers::sqrt2 && f < centre * std::numbers::sqrt2) e += power[k];
        }
        // The tiny terms keep the logarithm finite. An empty band in a sounding signal reads very
        // low, while total silence gives a ratio of 1 and so 0 dB.
        return 10 * std::log10((e + 1e-30) / (total + 1e-30));
    };
    double sub = 0;
    // Starts at bin 1 so that a constant offset is not taken for sub-bass; at 48000 Hz this sums
    // bins 1 to 6.
    for (std::size_t k = 1; k < power.size() && static_cast<double>(k) * bin_hz < 40; ++k) sub += power[k];
    result.band_sub_db = 10 * std::log10((sub + 1e-30) / (total + 1e-30));
    result.band_63_db = band(63);
    result.band_4k_db = band(4000);
    result.band_8k_db = band(8000);
    const double rms = std::sqrt(sum / static_cast<double>(stereo.size()));
    // Peak over RMS across both channels: a steady sine gives about 3 dB, a square wave 0, and
    // silence is set to 0.
    result.crest_db = rms > 0 ? 20 * std::log10(peak / rms) : 0;
    return result;
}

// Mean power in dB of the middle of the signal, leaving out a tenth at each end so that a fade or
// quiet intro weighs less. With 25 frames, frames 2 to 22 are used. Silence and empty input give
// -120, which is also the lowest value returned.
double body_loudness_db(std::span<const float> stereo) {
    const std::size_t frames = stereo.size() / 2;
    const std::size_t first = frames / 10, last = frames - frames / 10;
    double sum = 0;
    for (std::size_t i = 2 * first; i < 2 * last; ++i) sum += static_cast<double>(stereo[i]) * stereo[i];
    if (last <= first || sum <= 0) return -120;
    return std::max(-120.0, 10 * std::log10(sum / (2.0 * static_cast<double>(last - first))));
}

// Measures how much the level of the top band moves over time: steady hiss gives a small spread,
// separate hits a large one.
double top_band_spread_db(std::span<const float> stereo, double sample_rate) {
    const std::vector<float> mono = mix_down(stereo);
    const auto frame = static_cast<std::size_t>(sample_rate * 0.01);
    if (frame == 0 || mono.size() < frame) return 0;
    // An FFT of each 10 ms frame (zero-padded to 512 points, Hann windowed), its 10-16 kHz bins.
    constexpr std::size_t kSize = 512;
    const Fft fft(kSize);
    const std::vector<double> window = hann(frame);
    double window_power = 0;
    // By Parseval's theorem, dividing spectral power by this sum and the FFT size gives a mean
    // square in the frame, and the factor 2 below stands for the mirrored negative frequencies.
    for (double w : window) window_power += w * w;
    std::vector<double> levels;
    std::vector<Complex> a(kSize);
    for (std::size_t at = 0; at + frame <= mono.size(); at += frame) {
        std::fill(a.begin(), a.end(), Complex(0, 0));
        for (std::size_t i = 0; i < frame; ++i) a[i] = mono[at + i] * window[i];
        fft.forward(a);
        double e = 0;
        for (std::size_t k = 1; k < kSize / 2; ++k) {
            const double f = static_cast<double>(k) * sample_rate / kSize;
            if (f >= 10000 && f < 16000) e += std::norm(a[k]);
        }
        // Mean square of the band in the frame, as a share of full scale.
        const double mean_square = 2 * e / (window_power * kSize);
        // The floor at -100 dB makes silent frames equal, so differences far below hearing do not
        // widen the spread.
        levels.push_back(std::max(-100.0, 10 * std::log10(mean_square + 1e-30)));
    }
    // Percentiles are used instead of the extremes so that a few odd frames do not set the result.
    return percentile(levels, 90) - percentile(levels, 10);
}

// Returns the share of detected onsets that fall within 12 ms of a row start, 0 if there are none.
// The spectral rise is computed hop by hop first, since the peak test looks at later values as
// well as earlier ones.
double onsets_on_grid(std::span<const float> stereo, double sample_rate, const std::vector<std::size_t>& row_frames) {
    const std::vector<float> mono = mix_down(stereo);
    constexpr std::size_t kSize = 1024, kHop = 256, kBands = 32;
    if (mono.size() < kSize || row_frames.empty()) return 0;
    const Fft fft(kSize);
    const std::vector<double> window = hann(kSize);
    std::vector<Complex> a(kSize);
    std::vector<double> previous(kBands, -30.0), flux;
    for (std::size_t at = 0; at + kSize <= mono.size(); at += kHop) {
        for (std::size_t i = 0; i < kSize; ++i) a[i] = mono[at + i] * window[i];
        fft.forward(a);
        // Bands of equal width on a log scale from 40 Hz to 16 kHz; the rise in each, in dB.
        double rise = 0;
        for (std::size_t b = 0; b < kBands; ++b) {
            // Since 40 * 400 is 16000, 32 equal steps of the exponent cover the range, each band
            // reaching about 1.21 times as high as the one before.
            const double lo = 40 * std::pow(400.0, static_cast<double>(b) / kBands), hi = 40 * std::pow(400.0, (b + 1.0) / kBands);
            double e = 0;
            for (std::size_t k = std::max<std::size_t>(1, static_cast<std::size_t>(lo * kSize / sample_rate));
                 k <= static_cast<std::size_t>(hi * kSize / sample_rate) && k < kSize / 2; ++k)
                e += std::norm(a[k]);
            // Levels under about -80 dBFS count as silence, so a tail dying into it starts nothing.
            const double level = std::max(-30.0, 10 * std::log10(e + 1e-12));
            // Rises of a few dB are the flicker of a sound going on; an onset lifts bands by more.
            rise += std::max(0.0, level - previous[b] - 3);
            // Stored whether or not the band rose, so each rise is measured against the hop just
            // before.
            previous[b] = level;
        }
        flux.push_back(rise);
    }
    // An onset: a local peak of the flux above twice the median of the half second around it and
    // at least 50 ms after the last one. The rise in dB peaks as a new sound enters the window's
    // last fifth, which is its time.
    const std::size_t around = static_cast<std::size_t>(0.25 * sample_rate / kHop);
    // Both spans truncate to whole hops: at 48000 Hz, 46 hops on each side for the median and 9
    // hops between onsets.
    const std::size_t gap = static_cast<std::size_t>(0.05 * sample_rate / kHop);
    std::vector<double> onsets;
    std::size_t last = 0;
    bool any = false;
    for (std::size_t i = 1; i + 1 < flux.size(); ++i) {
        if (flux[i] < flux[i - 1] || flux[i] < flux[i + 1]) continue;
        const std::size_t from = i > around ? i - around : 0, to = std::min(flux.size(), i + around + 1);
        std::vector<double> local(flux.begin() + static_cast<std::ptrdiff_t>(from), flux.begin() + static_cast<std::ptrdiff_t>(to));
        // The fixed minimum of 20, summed over all bands, matters in quiet stretches, where the
        // median is near zero and tiny peaks would pass the relative test.
        if (flux[i] < 2 * median(local) || flux[i] < 20) continue;
        // Until the first onset is accepted, last is only a placeholder, so the gap must not be
        // tested against it.
        if (any && i - last < gap) continue;
        any = true;
        last = i;
        // The time is 832 frames into the window: hop 10 gives 2560 + 832 = 3392.
        onsets.push_back(static_cast<double>(i * kHop + kSize * 13 / 16));
    }
    if (onsets.empty()) return 0;
    const double tolerance = 0.012 * sample_rate;
    int on = 0;
    for (double t : onsets) {
        // The nearest row start is either the first one at or after the onset or the one before
        // it. The binary search needs row_frames in ascending order.
        const auto next = std::lower_bound(row_frames.begin(), row_frames.end(), static_cast<std::size_t>(t));
        double nearest = 1e30;
        if (next != row_frames.end()) nearest = static_cast<double>(*next) - t;
        if (next != row_frames.begin()) nearest = std::min(nearest, t - static_cast<double>(*(next - 1)));
        if (nearest <= tolerance) ++on;
    }
    return static_cast<double>(on) / static_cast<double>(onsets.size());
}

// Gives one vector of twelve pitch-class strengths per 100 ms; a tail shorter than that gets none.
std::vector<Chroma> chroma(std::span<const float> stereo, double sample_rate) {
    std::vector<Chroma> frames;
    if (sample_rate <= 0) return frames;
    const std::vector<float> mono = mix_down(stereo);
    const std::size_t hop = static_cast<std::size_t>(std::lround(sample_rate / 10));
    constexpr std::size_t kSize = 8192;
    const std::vector<double> window = hann(kSize);
    // Each bin's magnitude from 55 Hz to 5 kHz goes to its nearest pitch class, weighted in log
    // frequency around C5 (a bell two octaves wide) so that neither the bass nor the cymbals rule.
    std::vector<int> pitch_class(kSize / 2 + 1, -1);
    std::vector<double> weight(kSize / 2 + 1, 0);
    for (std::size_t k = 1; k <= kSize / 2; ++k) {
        const double f = static_cast<double>(k) * sample_rate / kSize;
        // Bins out of range keep pitch class -1, which the summing loop skips.
        if (f < 55 || f > 5000) continue;
        const double midi = 69 + 12 * std::log2(f / 440);
        // A4 is note 69, so 261.6 Hz rounds to 60 and lands in class 0, C. From 55 Hz up the note
        // is at least 33, so the remainder is never negative.
        pitch_class[k] = static_cast<int>(std::lround(midi)) % 12;
        const double octaves_from_c5 = (midi - 72) / 12;
        // Two octaves from C5 the weight has fallen to about 0.61.
        weight[k] = std::exp(-0.5 * (octaves_from_c5 / 2) * (octaves_from_c5 / 2));
    }
    const Fft fft(kSize);
    std::vector<Complex> a(kSize);
    for (std::size_t start = 0; start + hop <= mono.size(); start += hop) {
        // The window is centred on the 100 ms it stands for.
        const std::ptrdiff_t centre = static_cast<std::ptrdiff_t>(start + hop / 2);
        double energy = 0;
        for (std::size_t i = 0; i < kSize; ++i) {
            const std::ptrdiff_t at = centre - static_cast<std::ptrdiff_t>(kSize / 2) + static_cast<std::ptrdiff_t>(i);
            // The window reaches past the signal at both ends, and the part outside counts as
            // silence.
            const double v = at >= 0 && at < static_cast<std::ptrdiff_t>(mono.size()) ? mono[static_cast<std::size_t>(at)] : 0.0;
            a[i] = v * window[i];
            energy += v * v;
        }
        // A silent frame stays all zeros but is still pushed, so an index keeps matching its time
        // and audio_repetition can recognise the silence.
        Chroma c{};
        if (energy / kSize > 1e-8) {  // below -80 dBFS the frame counts as silence
            fft.forward(a);
            for (std::size_t k = 0; k <= kSize / 2; ++k)
                if (pitch_class[k] >= 0) c[static_cast<std::size_t>(pitch_class[k])] += static_cast<float>(std::abs(a[k]) * weight[k]);
        }
        frames.push_back(c);
    }
    return frames;
}

// Returns the share of 20-frame stretches that sound again elsewhere in the piece. At the 100 ms
// step of chroma a stretch is two seconds.
double audio_repetition(const std::vector<Chroma>& frames) {
    constexpr std::size_t kStretch = 20;
    const std::size_t n = frames.size();
    // Two stretches that do not overlap need at least 40 frames.
    if (n < 2 * kStretch) return 0;
    std::vector<std::array<double, 12>> unit(n);
    std::vector<bool> silent(n);
    for (std::size_t i = 0; i < n; ++i) {
        double norm = 0;
        for (float v : frames[i]) norm += static_cast<double>(v) * v;
        norm = std::sqrt(norm);
        silent[i] = norm <= 0;
        // Scaling to unit length makes the dot product a cosine, so a repeat at another volume
        // still matches.
        for (std::size_t p = 0; p < 12; ++p) unit[i][p] = silent[i] ? 0 : frames[i][p] / norm;
    }
    auto similarity = [&](std::size_t i, std::size_t j) {
        // Two silent frames match fully and a silent one never matches a sounding one, so a rest
        // is compared as part of the pattern.
        if (silent[i] || silent[j]) return silent[i] && silent[j] ? 1.0 : 0.0;
        double dot = 0;
        for (std::size_t p = 0; p < 12; ++p) dot += unit[i][p] * unit[j][p];
        return dot;
    };
    std::size_t stretches = 0, matched = 0;
    // Stretches are laid end to end, but their counterparts may start at any frame, so a repeat
    // need not fall on a multiple of 20.
    for (std::size_t i = 0; i + kStretch <= n; i += kStretch) {
        ++stretches;
        for (std::size_t j = 0; j + kStretch <= n; ++j) {
            // A stretch must not match itself or a shifted copy that shares frames with it: for i
            // = 40, starts 21 to 59 are skipped, while 20 and 60 are allowed.
            if (j + kStretch > i && i + kStretch > j) continue;
            double sum = 0;
            for (std::size_t k = 0; k < kStretch; ++k) sum += similarity(i + k, j + k);
            // The average similarity must reach 0.95, a sum of 19 over the 20 frames, so one poor
            // frame can be made up for by the rest.
            if (sum >= 0.95 * kStretch) {
                ++matched;
                break;
            }
        }
    }
    return static_cast<double>(matched) / static_cast<double>(stretches);
}

// Interpolates between the two nearest sorted values: for 10, 20, 30, 40 and p = 90 the position
// is 2.7, giving 37. p must lie in 0 to 100, as it becomes an index. The caller's data keeps its
// order because the sort works on the parameter's own vector.
double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const double position = p / 100.0 * static_cast<double>(values.size() - 1);
    const std::size_t below = static_cast<std::size_t>(position);
    const std::size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (position - static_cast<double>(below));
}


// With an even count this is the mean of the middle two: 1, 2, 4, 10 gives 3.
double median(std::vector<double> values) { return percentile(std::move(values), 50); }

}  // namespace measures
