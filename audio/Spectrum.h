#pragma once
// The transform and the dB conversion of the analysis. Runs on the engine thread; allocates
// nothing, so every table is sized for the largest transform up front.
#include <array>
#include <cstdint>

class CFFT {
public:
    static constexpr int kCapacity = 32768;

    CFFT() = default;

    // Builds the bit-reversal and twiddle tables for N, a power of two 2 .. 32768.
    void Init(int n);
    // Copies n samples into the real input and clears the imaginary input.
    void Load(const double* samples, int n);
    void Transform();
    // N/2 magnitudes, scaled by 1/N (a full-scale sine gives about 16384 at its bin).
    void Magnitude(double* out) const;

    int size() const { return m_size; }
    const double* workReal() const { return m_workRe.data(); }
    const double* workImag() const { return m_workIm.data(); }

private:
    void TransformComplex(int m);

    int32_t m_size{};
    // Real input of N points is transformed as N/2 complex points (even samples real, odd
    // imaginary) and then split; the bit reversal is that of N/2.
    std::array<int32_t, kCapacity> m_bitReverse{};
    std::array<double, kCapacity> m_inRe{};
    std::array<double, kCapacity> m_inIm{};
    std::array<double, kCapacity> m_workRe{};
    std::array<double, kCapacity> m_workIm{};
    // The twiddles of every butterfly stage, stage by stage: for length L, entries L/2 - 1 ..
    // L - 2 hold exp(+i 2 pi j / L), j < L/2. Built once per size, so a frame computes no sine
    // and every butterfly of a stage is independent of the one before.
    std::array<double, kCapacity> m_twiddleRe{};
    std::array<double, kCapacity> m_twiddleIm{};
    // exp(+i 2 pi k / N), k < N/2: joins the even and odd halves.
    std::array<double, kCapacity / 2> m_splitRe{};
    std::array<double, kCapacity / 2> m_splitIm{};
};

// 20 log10 of each value, floored at about -20 dB; out may equal in. 0 on a null pointer or n 0.
int ToDecibels(double* out, const double* in, int n);
