#include "audio/VoiceStatistics.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tintara/Tintara.h"

namespace {

using Complex = std::complex<double>;

// The transform of one complex tone x bins away from a bin, without a window, for n points.
Complex Dirichlet(double x, int n) {
    const double pi = std::numbers::pi;
    if (std::fabs(x) < 1e-9) return n;
    return std::polar(std::sin(pi * x) / std::sin(pi * x / n), -pi * x * (n - 1) / n);
}

// The same with the Hann window, which is the three-bin sum below in the spectrum.
Complex Hann(double x, int n) {
    return 0.5 * Dirichlet(x, n) - 0.25 * (Dirichlet(x - 1.0, n) + Dirichlet(x + 1.0, n));
}

// Where a tone lies from its bin towards the neighbour `side` (+1 above, -1 below), from the
// ratio of their windowed magnitudes: the Hann main lobe makes it (1 + d) / (2 - d).
double OffsetFromRatio(double peak, double neighbour, int side) {
    if (!(peak > 0.0)) return 0.0;
    const double r = neighbour / peak;
    return side * std::clamp((2.0 * r - 1.0) / (1.0 + r), -1.0, 1.0);
}

// A frame this far under the noise floor (3 dB) is quieter than the floor's own sound ever is;
// that many such frames in a row (a second at 60 frames a second) renew the floor.
constexpr double kFloorFallRatio = 0.5;
constexpr int kFloorFallFrames = 60;
// The least share of the frame's peaks that the pitch's harmonics gather.
constexpr double kPitchShare = 0.12;
// How far apart the three pitches of a window may lie and still be one held note: a semitone and
// a little more, for the estimate's own wobble.
constexpr double kHeldSpread = 1.07;

}  // namespace

void CVoiceStatistics::SetFormat(int fftSize, int sampleRate) {
    if (fftSize >= 4 && fftSize <= kSpectrumSize) m_fftSize = fftSize;
    if (sampleRate > 0) m_sampleRate = sampleRate;
}

void CVoiceStatistics::SetWindowedSpectrum(const double* re, const double* im, int n) {
    if (re == nullptr || im == nullptr || n < 4) return;
    // CFFT turns the positive way: its bins are the conjugates of the usual ones.
    auto bin = [&](int k) {
        k = (k % n + n) % n;
        return Complex(re[k], -im[k]);
    };
    for (int k = 0; k <= kVoiceBins; ++k)
        m_windowed[k] = 0.5 * bin(k) - 0.25 * (bin(k - 1) + bin(k + 1));
}

double CVoiceStatistics::PlaceBetweenBins(int a) const {
    const int n = m_fftSize;
    if (a < 1 || a >= kVoiceBins) return a;
    // Towards the stronger neighbour; from the lowest bins upwards only, since the mirror of
    // the tone below 0 Hz fills the bin beneath.
    const int side = a == 1 || std::abs(m_windowed[a + 1]) >= std::abs(m_windowed[a - 1]) ? 1 : -1;
    const Complex peak = m_windowed[a], neighbour = m_windowed[a + side];
    double at = a + OffsetFromRatio(std::abs(peak), std::abs(neighbour), side);
    // The mirror still leans on low tones: take the tone's amplitude at this place, take its
    // mirror out of both bins and measure again; twice is within a hundredth of a bin.
    for (int pass = 0; pass < 2; ++pass) {
        const Complex direct = Hann(a - at, n), mirror = Hann(a + at, n);
        // peak = B direct + conj(B) mirror, two real equations for the tone's amplitude B.
        const Complex p = direct + mirror, q = Complex(0.0, 1.0) * (direct - mirror);
        const double det = p.real() * q.imag() - p.imag() * q.real();
        if (std::fabs(det) < 1e-12) break;
        const Complex b((peak.real() * q.imag() - peak.imag() * q.real()) / det,
                        (p.real() * peak.imag() - p.imag() * peak.real()) / det);
        const double alone = std::abs(peak - std::conj(b) * mirror);
        const double beside = std::abs(neighbour - std::conj(b) * Hann(a + side + at, n));
        at = a + OffsetFromRatio(alone, beside, side);
    }
    return at;
}

int CVoiceStatistics::AccumulateVoiceStatistics(bool newWindow) {
    const int m = m_fftSize / 2;
    m_estimated = false;
    m_newWindow |= newWindow;
    m_frameEnergy = 0.0;
    for (int i = 0; i < m; ++i) {
        m_voiceSpectrum[i] = std::fabs(m_voiceSpectrum[i]);
        m_frameEnergy += m_voiceSpectrum[i];
    }
    if (m_noiseFrames < 4) {
        m_noiseFloor += m_frameEnergy * 0.25;
        ++m_noiseFrames;
        return 0;
    }
    // Sound that stays well under the floor for a second shows that the floor was taken over
    // louder sound (music playing at Start): the floor falls to the quietest of it, so that a
    // quieter voice after it counts. The short pauses of speech leave the floor as it is.
    if (m_frameEnergy < m_noiseFloor * kFloorFallRatio) {
        m_quietLowest = m_quietFrames == 0 ? m_frameEnergy : std::min(m_quietLowest, m_frameEnergy);
        if (++m_quietFrames >= kFloorFallFrames) {
            m_noiseFloor = m_quietLowest;
            m_quietFrames = 0;
        }
    } else {
        m_quietFrames = 0;
    }
    if (m_frameEnergy < m_noiseFloor) return 0;
    m_currentPitch = 0.0;
    EstimatePitch(m_voiceSpectrum.data());
    m_estimated = true;
    return 1;
}

void CVoiceStatistics::EstimatePitch(double* x) {
    const int n = m_fftSize;
    const int m = n / 2;
    // The frame as it came: the peaks are found on it.
    const double* frame = m_magnitudes.data();
    std::copy(x, x + m, m_magnitudes.begin());
    // Keep only sharp peaks: their close neighbours would blur the harmonic sum.
    for (int i = 2; i <= m - 3; ++i) {
        if (x[i] >= x[i - 1] && x[i] >= x[i + 1] && 2.24f * x[i - 2] <= x[i] &&
            2.24f * x[i + 2] <= x[i]) {
            x[i - 2] = x[i - 1] = x[i + 1] = x[i + 2] = 0.0;
        }
    }
    // Only peaks enter the sum. Without a window on the frame the slopes of one strong tone
    // reach far, and summed under its subharmonics they outweigh the tone itself.
    x[0] = x[m - 1] = 0.0;
    for (int i = 1; i < m - 1; ++i)
        if (!(frame[i] >= frame[i - 1] && frame[i] >= frame[i + 1])) x[i] = 0.0;

    m_harmonicSum.fill(0.0);
    m_lastBin.fill(-1);
    const int scale = n / 512;
    static constexpr float kWeights[8] = {1.0f, 0.95f, 0.95f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f};
    for (int d = 1; d <= 8; ++d) {
        const double w = kWeights[d - 1];
        for (int u = 0; u * d <= m - 3; ++u) {
            const int idx = u * d;
            int lo = 0, hi = 1;
            if (idx != 0) {
                // The fundamental is the candidate's own bin. The window of a harmonic widens
                // with frequency, where harmonics drift further apart.
                const int r = d == 1 ? 0 : (idx <= 63 * scale ? 1 : (idx <= 127 * scale ? 2 : 3));
                lo = idx - r;
                hi = idx + r;
            }
            // A peak is one harmonic: a low candidate must not count it under several factors.
            lo = std::max(lo, m_lastBin[u] + 1);
            int best = -1;
            for (int k = lo; k <= hi; ++k)
                if (best < 0 || x[k] > x[best]) best = k;
            if (best < 0 || !(x[best] > 0.0)) continue;
            m_lastBin[u] = best;
            m_harmonicSum[u] += w * x[best];
        }
    }
    // Candidate 0 is 0 Hz, never a pitch; bin 1 still holds a tone (a low voice at 512 points).
    int a = 1;
    for (int i = 2; i < m; ++i)
        if (m_harmonicSum[i] > m_harmonicSum[a]) a = i;
    if (!(m_harmonicSum[a] > 0.0)) return;
    // Noise has peaks everywhere and no harmonic series: its best candidate gathers about a
    // twentieth of the peaks, where a tone, even in noise, gathers a fifth or more and a voice
    // over half. Noise gives no pitch, so the room's sound never enters the voice's range.
    double peaks = 0.0;
    for (int i = 1; i < m - 1; ++i) peaks += x[i];
    if (m_harmonicSum[a] < kPitchShare * peaks) return;

    // Where the fundamental's own peak lies between the bins, from the windowed copy of the
    // frame, whose narrow side lobes keep the other harmonics and the mirror out of it.
    const double spacing = static_cast<double>(m_sampleRate) / n;
    m_currentPitch = std::fabs(std::trunc(PlaceBetweenBins(a) * spacing));
}

int CVoiceStatistics::GetVoiceSummary(uint8_t* /*record*/) {
    // Each stretch of sound is summed once, however often the picture is drawn over it.
    if (!m_newWindow) return 0;
    m_newWindow = false;
    const double p = m_currentPitch;
    // What the last three frames found themselves: a quiet frame only repeats the pitch before it.
    m_recent[0] = m_recent[1];
    m_recent[1] = m_recent[2];
    m_recent[2] = m_estimated && p >= 82.4f ? p : 0.0;
    m_estimated = false;
    if (p < 82.4f) return 0;
    if (m_windowFill < 2) {
        ++m_windowFill;
        return 0;
    }
    ++m_windowCount;
    m_newAverage = 1;
    const int32_t whole = static_cast<int32_t>(p);
    // One frame's estimate can land on a subharmonic or a harmonic where a note begins or ends:
    // only a pitch that three frames in a row found was sung.
    const double low = std::min({m_recent[0], m_recent[1], m_recent[2]});
    const double high = std::max({m_recent[0], m_recent[1], m_recent[2]});
    if (low > 0.0 && high <= low * kHeldSpread) {
        if (m_lowest > p) m_lowest = whole;
        if (m_highest < p) m_highest = whole;
    }
    const int32_t average = m_average;
    m_average = average == 0 ? whole : static_cast<int32_t>(average + p) / 2;
    m_windowFill = 0;
    return 1;
}

void CVoiceStatistics::GetVoiceAverage(uint8_t* record, CTintara& colour) {
    // A reset average has no colour yet: the swatch goes back to black, as at the start.
    if (m_colourReset.exchange(false)) {
        record[1] = record[2] = record[3] = 0;
        m_newAverage = 0;
        return;
    }
    if (!m_newAverage || m_windowCount == 0) return;
    colour.GetRGB(static_cast<double>(m_average.load()), &record[1], &record[2], &record[3]);
    m_newAverage = 0;
}

void CVoiceStatistics::ResetVoiceStatistics() {
    m_lowest = 10000;
    m_highest = 0;
    m_average = 0;
    m_colourReset = true;
}

void FreqToOctaveNote(double f, uint8_t* octave, uint8_t* note) {
    struct Row {
        double below;
        double base;
    };
    static constexpr Row kRows[] = {
        {31.9f, 15.92},   {63.7f, 31.83},    {127.3f, 63.65},   {254.4, 127.3f},   {508.7, 254.4f},
        {1017.4, 508.7f}, {2034.8, 1017.4f}, {4069.6, 2034.8f}, {8139.2, 4069.6f},
    };
    for (int i = 0; i < 9 && f > 0.0; ++i) {
        if (f < kRows[i].below) {
            *octave = static_cast<uint8_t>(i + 1);
            *note = static_cast<uint8_t>(static_cast<int>(12.0 * std::log2(f / kRows[i].base)));
            return;
        }
    }
    *octave = 0;
    *note = 0;
}
