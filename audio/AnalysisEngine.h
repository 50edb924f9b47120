#pragma once
// The one worker thread of the program and the spine of the picture: every pass reads one frame
// from the current source (or takes the sounding MIDI notes instead), turns it into left and
// right dB spectra, picks and merges the peaks, waits for the frame period, colours the peaks,
// updates the shapes and has the scene drawn. Between frames it answers the pause handshake.
// Threads: everything below runs on the worker; the user-interface thread writes renderOnly,
// the settings globals (audio/engine/EngineServices.h) and, while the engine is parked, the
// scene.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "audio/ColorAnalyzer.h"
#include "audio/EngineScene.h"
#include "audio/PeakPicker.h"
#include "audio/Spectrum.h"
#include "audio/VoiceStatistics.h"
#include "foundation/thread/nThread.h"
#include "tintara/Tintara.h"
#include "tolva/common/Interfaces.h"

namespace vtn::audio {
// The pacing accumulator a frame leaves for the next one when it ended `overshootMs` past its
// due time: the next frame is due that much sooner, so frames fall on a grid of the period, and
// one late by more than a whole period carries only the rest (modulo the period's whole
// milliseconds), so the ones after it are not shorter.
float PacingCarryMs(float overshootMs, float framePeriodMs);
}  // namespace vtn::audio

class CAnalysisEngine : public nThread {
public:
    static constexpr int kMaxFftSize = 4096;
    static constexpr int kReadBufferBytes = 32768;

    CAnalysisEngine();
    ~CAnalysisEngine() override;

    // Set while the engine is parked or stopped; null draws nothing.
    void SetScene(vtn::audio::EngineScene* scene) { m_scene = scene; }

    void AllocateBuffers();
    void FreeBuffers();
    // One pass; 0 only when the stop event is set.
    int ProcessFrame();
    int ComputeSpectra(const int16_t* frame);
    void PickPeaks();
    void FeedShapes();
    // Colours one window of `n` samples at 44.1 kHz holding the given peaks into `analyzer`, as a
    // frame colours the current preset's; the engine's own state stays as it is.
    void ColourPeaks(CColorAnalyzer& analyzer, const PeakPanRecord* peaks, int count, int n);
    // How long the next pass rests before it touches the source, in ms.
    int RestMs() const;

    // A new FFT size takes effect through a restart; the threshold table is switched while the
    // worker is stopped.
    void RestartWithFftSize(int n, const double* thresholdTable);

    int AccumulateVoiceStatistics();
    int GetVoiceSummary(uint8_t* record) { return m_voice.GetVoiceSummary(record); }
    void GetVoiceAverage(uint8_t* record) { m_voice.GetVoiceAverage(record, m_colour); }
    void ResetVoiceStatistics() { m_voice.ResetVoiceStatistics(); }

    // 1 makes every pass draw at most an idle frame.
    std::atomic<int32_t> renderOnly{0};

    // What the shapes and the composer read.
    const double* leftSpectrum() const { return m_left.data(); }
    // The de-interleaved left channel of the frame (the shapes copy their default wave from it).
    const double* leftSamples() const { return m_leftSamples.data(); }
    const double* rightSpectrum() const { return m_right.data(); }
    const double* voiceSpectrum() const { return m_voice.voiceSpectrum(); }
    const CVoiceStatistics& voice() const { return m_voice; }
    // The composer's voice overlay brings the statistics up to date on this thread.
    CVoiceStatistics& voice() { return m_voice; }
    const CColorAnalyzer& analyzerA() const { return *m_analyzerA; }
    const CColorAnalyzer& analyzerB() const { return *m_analyzerB; }
    int fftSize() const { return m_n; }
    double currentLevel() const { return m_currentLevel; }
    double previousLevel() const { return m_previousLevel; }
    const PeakRecord* mergedPeaks() const { return m_merged.get(); }
    int mergedCount() const { return m_mergedCount; }
    const PeakPanRecord* panRecords() const { return m_pan.get(); }
    int panRecordCount() const { return m_panCount; }

    int OnBegin() override;
    int OnProcess() override { return ProcessFrame(); }
    void OnEnd() override { FreeBuffers(); }

private:
    struct Format {
        int channels;
        uint32_t rate;
    };
    Format CurrentFormat(int state) const;
    bool MidiInputStarted() const;
    void FinishPass();
    void SetViewFormats(uint16_t channels, uint16_t rate);
    void FeedAnalyzer(CColorAnalyzer& analyzer, const vtn::audio::PresetAnalysisSettings& s,
                      bool midi, const Format& format);
    void FeedAnalyzer(CColorAnalyzer& analyzer, const vtn::audio::PresetAnalysisSettings& s,
                      bool midi, const Format& format, const PeakPanRecord* peaks, int count,
                      int n);
    // The capture's newest window into the read buffer; notes how much of it is new sound.
    bool ReadCapturedWindow(tolva::uint* bytesRead);
    int BuildMidiRecords();
    void Pace();
    // A trace step of the first frames after the capture started (VTN_TRACE=1).
    void TraceFirstFramesStep(const char* what) const;

    CTintara m_colour;
    int32_t m_n{};
    int32_t m_half{};
    int32_t m_sampleCount{};
    int32_t m_frameBytes{};
    std::array<uint8_t, kReadBufferBytes> m_readBuffer{};
    int32_t m_mergedCount{};
    int32_t m_leftCount{};
    int32_t m_rightCount{};
    std::unique_ptr<PeakRecord[]> m_merged;
    std::unique_ptr<PeakRecord[]> m_leftPeaks;
    std::unique_ptr<PeakRecord[]> m_rightPeaks;
    std::unique_ptr<PeakPanRecord[]> m_pan;
    int32_t m_panCount{};
    std::array<double, kMaxFftSize> m_left{};
    std::array<double, kMaxFftSize> m_right{};
    std::array<double, kMaxFftSize> m_leftSamples{};
    std::array<double, kMaxFftSize> m_rightSamples{};
    CPeakPicker m_leftPicker;
    CPeakPicker m_rightPicker;
    std::unique_ptr<CFFT> m_leftFft;
    std::unique_ptr<CFFT> m_rightFft;
    std::unique_ptr<CColorAnalyzer> m_analyzerA;
    std::unique_ptr<CColorAnalyzer> m_analyzerB;
    CVoiceStatistics m_voice;
    double m_previousLevel{-1.0};
    double m_currentLevel{-1.0};
    Format m_frameFormat{2, 44100};
    vtn::audio::EngineScene* m_scene{};
    bool m_drewLastPass{};
    bool m_waitedForSound{};  // the last pass was parked or found the window not yet full
    bool m_wasCapturing{};
    // What the voice statistics take of the frame: a frame that reads the capture's window again
    // (a late frame, or one faster than the capture) is drawn but not measured, and only a window
    // of sound no summary has taken yet enters the range and the average.
    bool m_newSound{};
    bool m_newWindow{};
    bool m_captureKnown{};
    tolva::uint m_readTo{};   // the capture's total once the last window had been read
    tolva::uint m_takenTo{};  // ... and once the last window a summary takes had been read
    int m_tracedFrames{};     // drawn frames after the capture started that still trace their steps
};

// The one engine of the program, created and destroyed by the shell.
extern CAnalysisEngine* g_engineThread;
// The format used wherever no source gives one; rewritten each time it is taken.
extern tolva::WAVEFORMATEX g_defaultFormat;

namespace vtn::audio {
// An FFT size the engine can run: 512, 1024, 2048 or 4096 (others map to the nearest below).
int ValidFftSize(int n);
}  // namespace vtn::audio
