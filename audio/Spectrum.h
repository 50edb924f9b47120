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
    int32_t m_size{};
    std::array<int32_t, kCapacity> m_bitReverse{};
    std::array<double, kCapacity> m_inRe{};
    std::array<double, kCapacity> m_inIm{};
    std::array<double, kCapacity> m_workRe{};
    std::array<double, kCapacity> m_workIm{};
    // Indexed by the butterfly length L: 2 sin^2(pi/L) and sin(2 pi/L).
    std::array<double, kCapacity + 1> m_cos{};
    std::array<double, kCapacity + 1> m_sin{};
};

// 20 log10 of each value, floored at about -20 dB; out may equal in. 0 on a null pointer or n 0.
int ToDecibels(double* out, const double* in, int n);
