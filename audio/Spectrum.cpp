#include "audio/Spectrum.h"

#include <cmath>
#include <numbers>

void CFFT::Init(int n) {
    if (n < 2 || n > kCapacity || (n & (n - 1)) != 0) return;
    m_size = n;
    int j = 0;
    for (int i = 0; i < n - 1; ++i) {
        m_bitReverse[i] = j;
        int m = n / 2;
        while (m >= 1 && j >= m) {
            j -= m;
            m /= 2;
        }
        j += m;
    }
    m_bitReverse[n - 1] = n - 1;
    for (int len = 1; len <= n; ++len) {
        const double half = std::sin(std::numbers::pi / len);
        m_cos[len] = 2.0 * half * half;
        m_sin[len] = std::sin(2.0 * std::numbers::pi / len);
    }
}

void CFFT::Load(const double* samples, int n) {
    if (n < 0 || n > kCapacity) return;
    for (int i = 0; i < n; ++i) {
        m_inRe[i] = samples[i];
        m_inIm[i] = 0.0;
    }
}

void CFFT::Transform() {
    const int n = m_size;
    for (int i = 0; i < n; ++i) {
        m_workRe[m_bitReverse[i]] = m_inRe[i];
        m_workIm[m_bitReverse[i]] = m_inIm[i];
    }
    double* re = m_workRe.data();
    double* im = m_workIm.data();
    for (int len = 2; len <= n; len *= 2) {
        const int half = len / 2;
        const double c = m_cos[len];
        const double s = m_sin[len];
        for (int k = 0; k < n; k += len) {
            // The twiddle restarts at (1, 0) for every block so rounding cannot pile up.
            double wr = 1.0;
            double wi = 0.0;
            for (int j = 0; j < half; ++j) {
                const int a = k + j;
                const int b = a + half;
                const double tr = wr * re[b] - wi * im[b];
                const double ti = wr * im[b] + wi * re[b];
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] += tr;
                im[a] += ti;
                const double nwr = wr - (wr * c + wi * s);
                wi = wi - (wi * c - wr * s);
                wr = nwr;
            }
        }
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
    for (int i = 0; i < n; ++i) {
        double v = in[i];
        if (v <= kFloor) v = kFloor;
        out[i] = 20.0 * std::log10(v);
    }
    return 1;
}
