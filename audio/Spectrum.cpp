/*
 * Computes the spectrum of a real signal with a half-length complex transform, and converts
 * magnitudes to dB. Init must set the size first; then Load fills the input, Transform works on
 * separate arrays and leaves all N bins there, and Magnitude reads the lower half. The exponent is
 * positive, so the bins are the conjugates of those of a transform with a negative one.
 */
#include "audio/Spectrum.h"

#include <cmath>
#include <numbers>

void CFFT::Init(int n) {
    // A rejected size leaves the earlier size and tables in use.
    if (n < 2 || n > kCapacity || (n & (n - 1)) != 0) return;
    m_size = n;
    const int m = n / 2;
    int j = 0;
    // Counts j upwards with its bits reversed, carrying from the top bit down: for n = 16, m is 8
    // and the entries run 0, 4, 2, 6, 1, 5, 3, 7.
    for (int i = 0; i < m - 1; ++i) {
        m_bitReverse[i] = j;
        int step = m / 2;
        while (step >= 1 && j >= step) {
            j -= step;
            step /= 2;
        }
        j += step;
    }
    m_bitReverse[m - 1] = m - 1;
    for (int len = 2; len <= m; len *= 2) {
        const int half = len / 2;
        for (int k = 0; k < half; ++k) {
            const double angle = 2.0 * std::numbers::pi * k / len;
            // The offset half - 1 packs the stages without gaps: length 2 uses entry 0, length 4
            // entries 1 and 2, length 8 entries 3 to 6.
            m_twiddleRe[half - 1 + k] = std::cos(angle);
            m_twiddleIm[half - 1 + k] = std::sin(angle);
        }
    }
    for (int k = 0; k < m; ++k) {
        const double angle = 2.0 * std::numbers::pi * k / n;
        m_splitRe[k] = std::cos(angle);
        m_splitIm[k] = std::sin(angle);
    }
}

void CFFT::Load(const double* samples, int n) {
    if (n < 0 || n > kCapacity) return;
    // Input past n keeps what an earlier Load put there.
    for (int i = 0; i < n; ++i) {
        m_inRe[i] = samples[i];
        m_inIm[i] = 0.0;
    }
}

void CFFT::TransformComplex(int m) {
    double* __restrict re = m_workRe.data();
    double* __restrict im = m_workIm.data();
    // Length 2: the twiddle is 1.
    for (int a = 0; a + 1 < m; a += 2) {
        const double tr = re[a + 1], ti = im[a + 1];
        re[a + 1] = re[a] - tr;
        im[a + 1] = im[a] - ti;
        re[a] += tr;
        im[a] += ti;
    }
    // Each pass joins neighbouring half-length transforms in place, which works only because the
    // input was stored in bit-reversed order.
    for (int len = 4; len <= m; len *= 2) {
        const int half = len / 2;
        const double* __restrict wr = m_twiddleRe.data() + half - 1;
        const double* __restrict wi = m_twiddleIm.data() + half - 1;
        for (int k = 0; k < m; k += len) {
            double* __restrict ar = re + k;
            double* __restrict ai = im + k;
            double* __restrict br = re + k + half;
            double* __restrict bi = im + k + half;
            for (int j = 0; j < half; ++j) {
                const double tr = wr[j] * br[j] - wi[j] * bi[j];
                const double ti = wr[j] * bi[j] + wi[j] * br[j];
                br[j] = ar[j] - tr;
                bi[j] = ai[j] - ti;
                ar[j] += tr;
                ai[j] += ti;
            }
        }
    }
}

void CFFT::Transform() {
    const int n = m_size;
    const int m = n / 2;
    double* re = m_workRe.data();
    double* im = m_workIm.data();
    if (n < 2) return;
    // The input is real (Load clears the imaginary part): pack even and odd samples.
    for (int i = 0; i < m; ++i) {
        re[m_bitReverse[i]] = m_inRe[2 * i];
        im[m_bitReverse[i]] = m_inRe[2 * i + 1];
    }
    TransformComplex(m);
    // Split Z into the transforms of the even (E) and odd (O) samples: X[k] = E[k] + W^k O[k].
    const double z0r = re[0], z0i = im[0];
    // Bins k and q are done together because each result needs the old values of both. At k = m /
    // 2 they are one bin, and both writes agree up to rounding.
    for (int k = 1; k <= m / 2; ++k) {
        const int q = m - k;
        const double zr = re[k], zi = im[k], yr = re[q], yi = im[q];
        const double er = 0.5 * (zr + yr), ei = 0.5 * (zi - yi);
        const double orr = 0.5 * (zi + yi), oi = -0.5 * (zr - yr);
        const double wr = m_splitRe[k], wi = m_splitIm[k];
        re[k] = er + wr * orr - wi * oi;
        im[k] = ei + wr * oi + wi * orr;
        // For m - k: E and O are the conjugates of those of k, and W^(m-k) = -conj(W^k).
        re[q] = er - (wr * orr - wi * oi);
        im[q] = -ei + (wr * oi + wi * orr);
    }
    // Bin 0 is the even sum plus the odd sum, bin m their difference: samples 1, 2, 3, 4 give 4 +
    // 6 = 10 and 4 - 6 = -2.
    re[0] = z0r + z0i;
    im[0] = 0.0;
    re[m] = z0r - z0i;
    im[m] = 0.0;
    // A real input has a conjugate-symmetric spectrum, so the upper bins are copied, not computed.
    for (int k = 1; k < m; ++k) {
        re[n - k] = re[k];
        im[n - k] = -im[k];
    }
}

void CFFT::Magnitude(double* out) const {
    const int n = m_size;
    for (int i = 0; i < n / 2; ++i)
        out[i] = std::sqrt(m_workRe[i] * m_workRe[i] + m_workIm[i] * m_workIm[i]) / n;
}

int ToDecibels(double* out, const double* in, int n) {
    if (out == nullptr || in == nullptr || n == 0) return 0;
    constexpr double kFloor = static_cast<double>(0.1f);
    static const double kFloorDb = 20.0 * std::log10(kFloor);
    for (int i = 0; i < n; ++i) {
        const double v = in[i];
        // The floor keeps zero and negative values away from the logarithm. Each value is read
        // before its slot is written, which is what allows out to equal in.
        out[i] = v <= kFloor ? kFloorDb : 20.0 * std::log10(v);
    }
    return 1;
}
