#pragma once
// Pitch of the voice, frame by frame, and its running range and average. The estimate and the
// summary both run on the engine thread (the summary inside the composer's render pass).
#include <array>
#include <atomic>
#include <complex>
#include <cstdint>

class CTintara;

class CVoiceStatistics {
public:
    static constexpr int kSpectrumSize = 8192;
    static constexpr int kVoiceBins = 512;  // entries copied from the left spectrum each frame

    CVoiceStatistics() = default;

    void SetFormat(int fftSize, int sampleRate);
    // The left channel's linear magnitudes of the frame, entries 0..511.
    double* voiceSpectrum() { return m_voiceSpectrum.data(); }
    const double* voiceSpectrum() const { return m_voiceSpectrum.data(); }

    // The same frame's transform as CFFT left it (N bins): a Hann-windowed copy of its low bins
    // places the fundamental between bins.
    void SetWindowedSpectrum(const double* real, const double* imag, int n);

    // Measures a frame with new sound; `newWindow`: none of its sound was in the window the last
    // summary took, so the next summary takes this frame.
    int AccumulateVoiceStatistics(bool newWindow);
    void EstimatePitch(double* spectrum);
    // Takes the newest window measured since the last summary into the range and the average;
    // without one (a frame drawn again over sound already taken) nothing changes.
    int GetVoiceSummary(uint8_t* record);
    void GetVoiceAverage(uint8_t* record, CTintara& colour);
    void ResetVoiceStatistics();

    int32_t lowestPitch() const { return m_lowest; }
    int32_t highestPitch() const { return m_highest; }
    int32_t averagePitch() const { return m_average; }
    double currentPitch() const { return m_currentPitch; }
    double noiseFloor() const { return m_noiseFloor; }
    double frameEnergy() const { return m_frameEnergy; }
    int32_t windowCount() const { return m_windowCount; }
    // As if a new window's estimate had found `hz`.
    void SetCurrentPitch(double hz) {
        m_currentPitch = hz;
        m_estimated = true;
        m_newWindow = true;
    }

private:
    double PlaceBetweenBins(int bin) const;

    int32_t m_fftSize{512};
    int32_t m_sampleRate{44100};
    // Reset by the user-interface thread while the engine thread updates them.
    std::atomic<int32_t> m_lowest{10000};
    std::atomic<int32_t> m_highest{};
    std::atomic<int32_t> m_average{};
    std::atomic<bool> m_colourReset{};  // the next GetVoiceAverage clears the record's colour
    int32_t m_newAverage{};
    int32_t m_windowFill{};
    int32_t m_windowCount{};
    double m_currentPitch{};
    bool m_estimated{};                // the current pitch is this frame's own estimate
    bool m_newWindow{};                // a new window was measured since the last summary
    std::array<double, 3> m_recent{};  // the last frames' own pitches, 0 for none; newest last
    double m_noiseFloor{};
    double m_frameEnergy{};
    int32_t m_noiseFrames{};  // frames that went into the first noise floor; never reset
    int32_t m_quietFrames{};  // frames in a row well under the floor
    double m_quietLowest{};   // the quietest of them
    std::array<double, kSpectrumSize> m_voiceSpectrum{};
    std::array<double, kSpectrumSize> m_harmonicSum{};
    std::array<double, kSpectrumSize> m_magnitudes{};  // the frame before the peaks are kept
    std::array<int32_t, kSpectrumSize> m_lastBin{};    // per candidate, the last peak summed
    std::array<std::complex<double>, kVoiceBins + 1> m_windowed{};
};

// Octave (starting a quarter tone below C) and note of a frequency, for the voice texts.
void FreqToOctaveNote(double frequency, uint8_t* octave, uint8_t* note);
