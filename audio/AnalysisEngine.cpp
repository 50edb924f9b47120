/*
 * Turns sound or sounding MIDI notes into drawn frames, one pass of ProcessFrame at a time. A pass
 * rests, answers a pause request, then either shows at most an idle frame or fills the left and
 * right spectra and hands over to PickPeaks. From there the path is fixed: pick and merge peaks,
 * wait in Pace, colour and draw in FeedShapes, signal FrameDoneEvent. Passes are tied together by
 * member state: the rest depends on how the last one ended, pacing on the time carried over, and
 * the voice statistics on how much captured sound was already counted. The buffers belong to one
 * run of the worker, so the FFT size changes only by stopping and starting it.
 */
#include "audio/AnalysisEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/MidiInput.h"
#include "audio/MidiPlayerLibrary.h"
#include "audio/ModuleDiscovery.h"
#include "audio/engine/EngineServices.h"
#include "platform/sys/Event.h"
#include "platform/sys/Trace.h"

CAnalysisEngine* g_engineThread = nullptr;
tolva::WAVEFORMATEX g_defaultFormat{};

namespace vtn::audio {
// Rounds down to a supported size, so 3000 gives 2048, but anything under 1024 gives 512, zero and
// negative numbers included.
int ValidFftSize(int n) {
    if (n >= 4096) return 4096;
    if (n >= 2048) return 2048;
    if (n >= 1024) return 1024;
    return 512;
}
}  // namespace vtn::audio

namespace {

constexpr float kMidiPanScale = 0.23809524f;  // pan / 4.2
constexpr int kSpectrumBins = CAnalysisEngine::kMaxFftSize;
constexpr int kTracedStartFrames = 3;

// The three helpers accept a null event: it reads as not set, and setting or resetting it does
// nothing.
bool IsSet(const vtn::sys::Event* e) {
    return e != nullptr && e->IsSet();
}
void SetEvent(vtn::sys::Event* e) {
    if (e != nullptr) e->Set();
}
void ResetEvent(vtn::sys::Event* e) {
    if (e != nullptr) e->Reset();
}

const tolva::WAVEFORMATEX& TakeDefaultFormat() {
    // Stereo at 44100 Hz in 16 bits: 4 bytes per sample pair, 44100 * 4 = 176400 bytes a second.
    // It is written afresh because the global can be changed and CurrentFormat casts its const
    // away.
    g_defaultFormat = {0, 2, 44100, 176400, 4, 16, 18};
    return g_defaultFormat;
}

}  // namespace

CAnalysisEngine::CAnalysisEngine()
    : m_leftFft(std::make_unique<CFFT>()),
      m_rightFft(std::make_unique<CFFT>()),
      m_analyzerA(std::make_unique<CColorAnalyzer>()),
      m_analyzerB(std::make_unique<CColorAnalyzer>()) {
    m_voice.ResetVoiceStatistics();
}

CAnalysisEngine::~CAnalysisEngine() {
    // The worker uses the buffers, so it is ended before they are freed.
    Destroy();
    FreeBuffers();
}

int CAnalysisEngine::OnBegin() {
    AllocateBuffers();
    return 1;
}

// Sizes everything from one reading of g_fftSize, so the buffers and both transforms agree for the
// whole run. A window is N pairs of 16-bit samples: N = 4096 gives 8192 samples and 16384 bytes,
// which fits the 32768-byte read buffer.
void CAnalysisEngine::AllocateBuffers() {
    m_n = vtn::audio::ValidFftSize(g_fftSize.load());
    m_half = m_n / 2;
    m_sampleCount = 2 * m_n;
    m_frameBytes = 4 * m_n;
    FreeBuffers();
    m_merged.reset(new PeakRecord[m_n]);
    m_leftPeaks.reset(new PeakRecord[m_n]);
    m_rightPeaks.reset(new PeakRecord[m_n]);
    m_pan.reset(new PeakPanRecord[m_n]);
    m_leftFft->Init(m_n);
    m_rightFft->Init(m_n);
}

void CAnalysisEngine::FreeBuffers() {
    m_merged.reset();
    m_leftPeaks.reset();
    m_rightPeaks.reset();
    m_pan.reset();
}

// The new size is stored between Destroy and Create because OnBegin reads it in AllocateBuffers
// when the worker starts again.
void CAnalysisEngine::RestartWithFftSize(int n, const double* thresholdTable) {
    Destroy();
    g_fftSize = vtn::audio::ValidFftSize(n);
    g_athTable = thresholdTable;
    Create();
}

CAnalysisEngine::Format CAnalysisEngine::CurrentFormat(int state) const {
    tolva::WAVEFORMATEX* format = nullptr;
    bool ok = false;
    if ((state == kSourceLineIn || state == kSourceMicIn) && g_currentAudioIn != nullptr)
        ok = g_currentAudioIn->getFormat(&format);
    else if (state == kSourceFilePlaying && g_currentAudioOut != nullptr)
        ok = g_currentAudioOut->getFormat(&format);
    // Covers a missing device, a failed query and the states without a source of their own, so
    // callers get a usable format in each case.
    if (!ok || format == nullptr) format = const_cast<tolva::WAVEFORMATEX*>(&TakeDefaultFormat());
    return {format->nChannels, format->nSamplesPerSec};
}

bool CAnalysisEngine::MidiInputStarted() const {
    return g_midiInDevice != nullptr && g_midiInDevice->IsStarted();
}

// Signals that the pass is over. The paths of ProcessFrame that return 1 come through here, the
// drawing ones by way of PickPeaks; a new early return must do the same, or a thread waiting for
// the event stays blocked.
void CAnalysisEngine::FinishPass() {
    SetEvent(FrameDoneEvent);
}

void CAnalysisEngine::SetViewFormats(uint16_t channels, uint16_t rate) {
    if (m_scene == nullptr) return;
    const int views = g_outputCount.load();
    for (int i = 0; i < views; ++i) {
        if (auto* shape = m_scene->CurrentShape(i)) shape->SetFormat(channels, rate);
        if (g_transitionActive.load())
            if (auto* shape = m_scene->PreviousShape(i)) shape->SetFormat(channels, rate);
    }
}

int CAnalysisEngine::ProcessFrame() {
    m_currentLevel = 0.0;
    const float now = static_cast<float>(g_frameTimer.GetElapsedMs());
    if (now - g_frameTimer.lastCountMs > 1000.0f) {
        // Counts passes, not drawn frames, and scales them to the real interval: 60 passes in 1010
        // ms give 1000 / 1010 * 60 = 59.4.
        g_frameTimer.measuredFps = 1000.0f / (now - g_frameTimer.lastCountMs) *
                                   static_cast<float>(g_frameTimer.frameCount);
        g_frameTimer.frameCount = 0;
        g_frameTimer.lastCountMs = now;
    }
    ++g_frameTimer.frameCount;
    g_midiNoteTable.SetRate(static_cast<float>(g_targetFps.load()), 1.0f);

    if (IsSet(EngineStopEvent)) return 0;
    // The rest must come before the two flags below are cleared, since RestMs reads what the last
    // pass left in them.
    vtn::sys::Sleep(RestMs());
    m_drewLastPass = false;
    m_waitedForSound = false;
    // Cleared before the pause request is tested. A request that arrives just after the test then
    // finds the event clear until this pass has finished, and cannot mistake the last pass's
    // signal for this one's.
    ResetEvent(FrameDoneEvent);
    if (IsSet(PauseRequestEvent)) {
        m_waitedForSound = true;  // parked: the frame is drawn as soon as the pause ends
        FinishPass();
        return 1;
    }

    const int state = g_audioSourceState.load();
    const bool midi = MidiInputStarted();
    bool running = false;
    if (state == kSourceLineIn || state == kSourceMicIn)
        running = g_currentAudioIn != nullptr && g_currentAudioIn->isStart();
    else
        running = g_currentAudioOut != nullptr && g_currentAudioOut->isStart();
    const bool capturing = running && (state == kSourceLineIn || state == kSourceMicIn);
    if (capturing && !m_wasCapturing) {
        if (vtn::sys::TraceEnabled()) m_tracedFrames = kTracedStartFrames;
        // The totals remembered in m_readTo and m_takenTo come from the earlier capture and must
        // not be compared with the new one's.
        m_captureKnown = false;
    }
    m_wasCapturing = capturing;

    if (!running && !midi) {
        const auto& player = g_midiPlayerLibrary;
        // With no device running, a song in the MIDI player library still keeps the pass going; a
        // library without isStop counts as stopped.
        const bool stopped = player.isStop == nullptr || player.Call(player.isStop);
        if (stopped) {
            if (state == kSourceStopped && m_scene) m_scene->RenderIdleFrame();
            FinishPass();
            return 1;
        }
    }
    if (renderOnly.load() == 1) {
        if (state == kSourceStopped && m_scene) m_scene->RenderIdleFrame();
        FinishPass();
        return 1;
    }
    if ((state == kSourceStopped || state == kSourceFilePaused) && !midi) {
        if (m_scene) m_scene->RenderIdleFrame();
        FinishPass();
        return 1;
    }
    if (midi) {
        m_frameFormat = CurrentFormat(state);
        SetViewFormats(2, 44100);
        // m_left and m_right hold no newly read sound in this case, so PickPeaks must leave the
        // voice statistics alone.
        m_newSound = m_newWindow = false;  // the notes take the spectrum's place
        PickPeaks();
        return 1;
    }

    tolva::uint bytesRead = 0;
    bool ok = false;
    // Both start as true, which stands for songs; for a capture, ReadCapturedWindow lowers them
    // when it can compare totals.
    m_newSound = m_newWindow = true;
    if (state == kSourceLineIn || state == kSourceMicIn)
        ok = g_currentAudioIn != nullptr && ReadCapturedWindow(&bytesRead);
    else if (state != kSourceMidiIn)
        ok = g_currentAudioOut != nullptr &&
             g_currentAudioOut->getFrame(m_readBuffer.data(), m_frameBytes, &bytesRead);
    // The transforms need a full window, so a partial one is not analysed. The spectra and the
    // last level stay as they were.
    if (!ok || bytesRead != static_cast<tolva::uint>(m_frameBytes)) {
        TraceFirstFramesStep("short read");
        // A capture still filling its window is looked at again soon; a song's short read is not.
        m_waitedForSound = ok && capturing;
        FinishPass();  // a short or failed read drops the frame
        return 1;
    }
    TraceFirstFramesStep("FFT window read");
    int16_t samples[kReadBufferBytes / 2];
    std::memcpy(samples, m_readBuffer.data(), static_cast<size_t>(m_frameBytes));
    ComputeSpectra(samples);
    const Format format = CurrentFormat(state);
    SetViewFormats(static_cast<uint16_t>(format.channels), static_cast<uint16_t>(format.rate));
    PickPeaks();
    return 1;
}

// Returns false only when the read itself fails. A short read returns true with its smaller count
// and leaves the totals alone, so the caller can tell a window still filling from an error.
bool CAnalysisEngine::ReadCapturedWindow(tolva::uint* bytesRead) {
    // The window ends between the capture's totals taken either side of the read, so the sound
    // new in it is at least what came between the last read and this one. A capture that moves
    // during a read only puts its sound off to the next frame, never counts it twice.
    tolva::uint before = 0, after = 0;
    const bool beforeKnown = g_currentAudioIn->getPos(&before);
    if (!g_currentAudioIn->getFrame(m_readBuffer.data(), m_frameBytes, bytesRead)) return false;
    if (*bytesRead != static_cast<tolva::uint>(m_frameBytes)) return true;
    const bool known = beforeKnown && g_currentAudioIn->getPos(&after);
    if (known && m_captureKnown) {
        m_newSound = before != m_readTo;
        // With a 4096-byte window and m_takenTo at 100000, a total of 102000 is new sound but only
        // 2000 bytes past the last counted window, so it is no new window. At 104200 the distance
        // is 4200 and the window counts.
        m_newWindow = m_newSound && before - m_takenTo >= *bytesRead;
    }
    // If either total could not be had, the next read makes no comparison and keeps both flags
    // true, so the 0 that may be stored below is not used.
    m_captureKnown = known;
    m_readTo = after;
    if (m_newWindow) m_takenTo = after;
    return true;
}

// Fills m_left and, for stereo, m_right with decibels and records the format PickPeaks and
// FeedShapes go by. The level is the highest positive sample of the window, starting from the 0
// set by ProcessFrame. With one channel m_right is not written and keeps older values, so later
// code must check the channel count before using it.
int CAnalysisEngine::ComputeSpectra(const int16_t* frame) {
    m_frameFormat = CurrentFormat(g_audioSourceState.load());
    const int n = m_n;
    if (m_frameFormat.channels == 2) {
        for (int k = 0; k < n; ++k) {
            m_leftSamples[k] = frame[2 * k];
            m_rightSamples[k] = frame[2 * k + 1];
            m_currentLevel = std::max({m_currentLevel, m_leftSamples[k], m_rightSamples[k]});
        }
        m_leftFft->Load(m_leftSamples.data(), n);
        m_rightFft->Load(m_rightSamples.data(), n);
        m_leftFft->Transform();
        m_rightFft->Transform();
        m_leftFft->Magnitude(m_left.data());
        m_rightFft->Magnitude(m_right.data());
        // Copied before ToDecibels overwrites m_left in place, so the voice statistics get the
        // plain magnitudes. They take the left channel only.
        std::copy(m_left.begin(), m_left.begin() + CVoiceStatistics::kVoiceBins,
                  m_voice.voiceSpectrum());
        m_voice.SetWindowedSpectrum(m_leftFft->workReal(), m_leftFft->workImag(), n);
        ToDecibels(m_left.data(), m_left.data(), n);
        ToDecibels(m_right.data(), m_right.data(), n);
    } else {
        for (int k = 0; k < n; ++k) {
            m_leftSamples[k] = frame[k];
            m_currentLevel = std::max(m_currentLevel, m_leftSamples[k]);
        }
        m_leftFft->Load(m_leftSamples.data(), n);
        m_leftFft->Transform();
        m_leftFft->Magnitude(m_left.data());
        std::copy(m_left.begin(), m_left.begin() + CVoiceStatistics::kVoiceBins,
                  m_voice.voiceSpectrum());
        m_voice.SetWindowedSpectrum(m_leftFft->workReal(), m_leftFft->workImag(), n);
        ToDecibels(m_left.data(), m_left.data(), n);
    }
    return 1;
}

int CAnalysisEngine::AccumulateVoiceStatistics() {
    // The size and rate are passed each time because the source, and with it the rate, can change
    // between frames.
    m_voice.SetFormat(m_n, static_cast<int>(m_frameFormat.rate));
    return m_voice.AccumulateVoiceStatistics(m_newWindow);
}

void CAnalysisEngine::PickPeaks() {
    m_mergedCount = m_leftCount = m_rightCount = 0;
    // Both tables are loaded once, so the two channels are picked by the same ones even if another
    // thread switches them meanwhile.
    const double* ath = g_athTable.load();
    const float* contrast = g_contrastTable.load();
    m_leftPicker.SetThresholdTable(ath);
    m_leftPicker.SetContrastTable(contrast);
    // A window that was already read is still drawn but skipped here; m_newWindow then tells the
    // statistics whether it is wholly new.
    if (g_voiceStatsOn.load() && m_newSound) AccumulateVoiceStatistics();
    m_leftPicker.SetSpectrum(m_left.data(), m_n);
    m_leftCount = m_leftPicker.Pick(m_leftPeaks.get());
    m_mergedCount = m_leftCount;
    std::copy(m_leftPeaks.get(), m_leftPeaks.get() + m_leftCount, m_merged.get());
    if (m_frameFormat.channels == 2) {
        m_rightPicker.SetThresholdTable(ath);
        m_rightPicker.SetContrastTable(contrast);
        m_rightPicker.SetSpectrum(m_right.data(), m_n);
        m_rightCount = m_rightPicker.Pick(m_rightPeaks.get());
        // Each channel yields at most N/2 - 2 peaks, so both fit the N records.
        std::copy(m_rightPeaks.get(), m_rightPeaks.get() + m_rightCount,
                  m_merged.get() + m_leftCount);
        // The right peaks were appended behind the left ones, and merging reduces the joined list
        // to the count used from here on.
        m_mergedCount = MergePeaks(m_merged.get(), m_leftCount + m_rightCount, m_n);
    }
    // FeedShapes takes records from the front of this list, so the order decides which peaks are
    // dropped when a preset wants fewer.
    SortPeaksByLevel(m_merged.get(), m_mergedCount);
    TraceFirstFramesStep("spectra and peaks");

    // The wait sits between analysis and drawing, so the time spent on the spectra counts toward
    // the period and drawing starts when the frame is due.
    Pace();
    TraceFirstFramesStep("paced");
    m_drewLastPass = true;
    FeedShapes();
    FinishPass();
    if (m_tracedFrames > 0) --m_tracedFrames;

    const int target = g_targetFps.load();
    // A new target takes effect from the next Pace: 60 gives a period of 16.67 ms. Zero or less is
    // ignored, which also avoids the division by zero.
    if (target != g_appliedFps.load() && target > 0) {
        g_appliedFps = target;
        g_frameTimer.framePeriodMs = 1000.0f / static_cast<float>(target);
    }
    const float p = g_volumeTriggerPercent.load();
    const double prev = m_previousLevel;
    const double cur = m_currentLevel;
    // Fires on a jump in level: with p = 200 and a previous level of 2000, the current one must
    // exceed 4000, and 3000 in any case. A previous level of 0 or the initial -1 cannot trigger
    // it, and p at 0 or from 1000 up turns it off.
    if (prev > 0 && p > 0 && cur > 3000 && p < 1000 && cur > p * prev * 0.01) {
        // FrameDoneEvent is already set, so a parked user-interface thread is not held up.
        vtn::app::SendAppMessage(vtn::app::AppWindow::PreferencePanel, WM_SONG_END, 0, 0);
    }
    m_previousLevel = m_currentLevel;
}

int CAnalysisEngine::RestMs() const {
    constexpr int kIdleRestMs = 10;
    // A capture that has not yet filled the window, or a pause, ends at any moment: the frame
    // waits no longer than a millisecond for it (the first frame after Start waits for both).
    constexpr int kWaitingRestMs = 1;
    if (m_waitedForSound) return kWaitingRestMs;
    if (!m_drewLastPass) return kIdleRestMs;
    // After a drawn frame the rest ends when the next frame is due, so the drawing time counts
    // toward the frame period: a 10 ms rest on top of a frame that takes 10 ms to draw would hold
    // a 60 frames a second target near 45. Pacing then waits out what is left (at least 1 ms).
    const float dueMs = g_frameTimer.lastFrameMs - g_frameTimer.pacingAccumulatorMs;
    const float leftMs = dueMs - static_cast<float>(g_frameTimer.GetElapsedMs());
    return std::clamp(static_cast<int>(leftMs), 0, kIdleRestMs);
}

// With a period of 16.67, an overshoot of 0.5 gives -16.17. An overshoot of 20 gives fmod(20, 16)
// - 16.67 = -12.67. The floor of 1 keeps fmod from a zero divisor when the period is under a
// millisecond, and the result stays below zero.
float vtn::audio::PacingCarryMs(float overshootMs, float framePeriodMs) {
    const int period = std::max(1, static_cast<int>(framePeriodMs));
    return std::fmod(std::max(0.0f, overshootMs), static_cast<float>(period)) - framePeriodMs;
}

void CAnalysisEngine::Pace() {
    const float saved = g_frameTimer.pacingAccumulatorMs;
    float accumulator;
    // The sum starts near minus one period and reaches zero when the frame is due. The test comes
    // after the sleep, so even a late frame gives up at least 1 ms.
    do {
        accumulator =
            saved + (static_cast<float>(g_frameTimer.GetElapsedMs()) - g_frameTimer.lastFrameMs);
        vtn::sys::Sleep(1);
    } while (accumulator < 0.0f);
    // The overshoot is read after the last sleep and kept to the fraction of a millisecond:
    // leaving out that sleep and the fraction made every frame about 1.5 ms long, 55 frames a
    // second at a target of 60.
    const float now = static_cast<float>(g_frameTimer.GetElapsedMs());
    g_frameTimer.pacingAccumulatorMs = vtn::audio::PacingCarryMs(
        saved + (now - g_frameTimer.lastFrameMs), g_frameTimer.framePeriodMs);
    g_frameTimer.lastFrameMs = now;
}

int CAnalysisEngine::BuildMidiRecords() {
    // No more records than the pan array (N) and a colour analyser (100) hold.
    const int limit = std::min(m_n, CColorAnalyzer::kMaxRecords);
    int count = 0;
    for (int channel = 0; channel < CMidiNoteTable::kChannels; ++channel) {
        for (int note = 0; note < CMidiNoteTable::kNotes; ++note) {
            const float v = g_midiNoteTable.GetLevel(channel, note);
            // Written as a negation so that a NaN level is skipped as well.
            if (!(v > 0.0f)) continue;
            const int octave = note / 12;
            if (octave >= 1) {
                double freq = 0.0;
                CTintara::GetNoteToFreq(static_cast<unsigned char>(octave),
                                        static_cast<unsigned char>(note % 12), &freq);
                // The bin is the frequency cut to whole Hz, so 440.0 Hz gives 440. Notes of 4096
                // Hz and above lie outside the spectrum arrays and get no record.
                const int bin = static_cast<int>(freq);
                if (count < limit && bin >= 0 && bin < kSpectrumBins) {
                    const float pan = g_midiNoteTable.GetPan(channel) * kMidiPanScale;
                    m_pan[count++] = {bin, v, pan};
                    // The shapes see the pan as the spectrum value at the note's bin.
                    if (pan > 0.0f) {
                        m_right[bin] = pan;
                        m_left[bin] = 0.0;
                    } else {
                        m_left[bin] = -pan;
                        m_right[bin] = 0.0;
                    }
                }
            }
            // Runs for every sounding note, also those below octave 1, out of range or over the
            // limit, so a note that is not shown still fades.
            g_midiNoteTable.DecayNote(channel, note);
        }
    }
    return count;
}

// Without a scene the default settings are used. The analyser works with the engine's own colour
// library, m_colour.
void CAnalysisEngine::ColourPeaks(CColorAnalyzer& analyzer, const PeakPanRecord* peaks, int count,
                                  int n) {
    const vtn::audio::PresetAnalysisSettings current =
        m_scene ? m_scene->CurrentSettings() : vtn::audio::PresetAnalysisSettings{};
    FeedAnalyzer(analyzer, current, false, Format{2, 44100}, peaks, count, n);
}

void CAnalysisEngine::FeedAnalyzer(CColorAnalyzer& analyzer,
                                   const vtn::audio::PresetAnalysisSettings& s, bool midi,
                                   const Format& format) {
    FeedAnalyzer(analyzer, s, midi, format, m_pan.get(), m_panCount, m_n);
}

void CAnalysisEngine::FeedAnalyzer(CColorAnalyzer& analyzer,
                                   const vtn::audio::PresetAnalysisSettings& s, bool midi,
                                   const Format& format, const PeakPanRecord* peaks, int count,
                                   int n) {
    // The reset comes first so that nothing from the last frame or another preset remains, and
    // Analyze comes last because it needs the settings and peaks given in between.
    analyzer.Reset();
    analyzer.SetMixColor(s.mixShape);
    analyzer.SetWaveOn(s.waveMode != -1);
    analyzer.SetMainTone(s.mainTone);
    analyzer.SetMainAxisNumber(static_cast<uint8_t>(s.mainAxisNumber & 0xFF));
    analyzer.SetTotalShapeNumber(static_cast<uint8_t>(s.totalShapeNumber & 0xFF));
    analyzer.SetAxisInterval(static_cast<float>(s.axisInternalNumber));
    analyzer.SetColorLibrary(&m_colour);
    // MIDI records carry whole Hz as their bin, so a note is coloured as its own frequency.
    if (midi)
        analyzer.SetHzPerBin(1, 1);
    else
        analyzer.SetHzPerBin(static_cast<uint16_t>(format.rate & 0xFFFF),
                             static_cast<uint16_t>(n & 0xFFFF));
    analyzer.SetPeaks(peaks, static_cast<uint8_t>(std::min(count, 100)));
    analyzer.Analyze();
}

void CAnalysisEngine::FeedShapes() {
    const bool midi = MidiInputStarted();
    const Format format = midi ? Format{2, 44100} : m_frameFormat;
    const vtn::audio::PresetAnalysisSettings current =
        m_scene ? m_scene->CurrentSettings() : vtn::audio::PresetAnalysisSettings{};
    if (!midi) {
        const int limit = std::clamp(current.shapeNumber, 0, CColorAnalyzer::kMaxRecords);
        // The preset's shapeNumber is held to 0..100, which fits m_pan even at the smallest size
        // of 512.
        m_panCount = std::min(m_mergedCount, limit);
        for (int i = 0; i < m_panCount; ++i) {
            const int bin = m_merged[i].bin;
            // The pan is the difference in decibels at the peak's bin, positive when the right is
            // louder: -20 against -26 gives 6. Mono uses 0 because m_right may still hold an
            // earlier stereo frame.
            const float pan =
                format.channels == 2 ? static_cast<float>(m_right[bin] - m_left[bin]) : 0.0f;
            m_pan[i] = {bin, m_merged[i].level, pan};
        }
    } else {
        m_panCount = BuildMidiRecords();
    }

    FeedAnalyzer(*m_analyzerA, current, midi, format);
    if (m_tracedFrames > 0)
        vtn::sys::DebugTrace("engine: %d peaks, %d coloured records\n", m_mergedCount,
                             int{m_analyzerA->shapeRecordCount()});
    TraceFirstFramesStep("notes coloured");
    const int views = g_outputCount.load();
    if (m_scene) {
        for (int i = 0; i < views; ++i) {
            auto* shape = m_scene->CurrentShape(i);
            if (shape == nullptr) continue;
            shape->SetSpectrum(m_left.data(), m_right.data());
            shape->SetFftSize(g_fftSize.load());
            shape->SetColorAnalysis(m_analyzerA.get());
            shape->Update();
        }
    }
    if (g_transitionActive.load() && m_scene) {
        // The outgoing preset colours the same records with its own settings. It needs a second
        // analyser, since refilling the first would change the results already handed to the
        // current shapes.
        FeedAnalyzer(*m_analyzerB, m_scene->PreviousSettings(), midi, format);
        for (int i = 0; i < views; ++i) {
            if (midi) {
                for (int c = 0; c < CMidiNoteTable::kChannels; ++c)
                    for (int note = 0; note < CMidiNoteTable::kNotes; ++note)
                        g_midiNoteTable.DecayNote(c, note);
            }
            auto* shape = m_scene->PreviousShape(i);
            if (shape == nullptr) continue;
            shape->SetSpectrum(m_left.data(), m_right.data());
            shape->SetFftSize(g_fftSize.load());
            shape->SetColorAnalysis(m_analyzerB.get());
            shape->Update();
        }
    }
    TraceFirstFramesStep("shapes updated");
    // Drawn once, after the shapes of all views, old and new, have been updated.
    if (m_scene) m_scene->RenderFrame();
    TraceFirstFramesStep("frame presented");
}

void CAnalysisEngine::TraceFirstFramesStep(const char* what) const {
    // The count goes down only at the end of PickPeaks, so passes that drop a short read are
    // traced without using it up.
    if (m_tracedFrames > 0) vtn::sys::TraceStep(what);
}
