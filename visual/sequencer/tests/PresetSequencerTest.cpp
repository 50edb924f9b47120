/*
 * Drives a PresetSequencer through applying, stepping and failing, with counting shapes and a
 * recording host in place of Direct3D and the user interface. The fixture loads a three-preset
 * table, binds two shape instances per kind and view, and resets the engine and preset globals the
 * sequencer works on. The tests then read the result from those globals, from SceneState and from
 * what the host was told. Apart from one test with a worker thread, everything runs on the test's
 * own thread.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "audio/engine/EngineServices.h"
#include "visual/SceneComposer.h"
#include "visual/preset/PresetTable.h"
#include "visual/sequencer/PresetSequencer.h"

using vtn::visual::CShape;
using vtn::visual::SceneState;

namespace {

// Counts device object creation and release, so a test can tell which of the two instances was
// used and whether it was torn down. Clearing createSucceeds makes the next creation fail.
class CountingShape : public CShape {
public:
    int* GetUIFlags(int* flags, const PresetRecord&) override {
        // Writes flag 0 alone; the 1 expected in flag 29 after an apply therefore comes from
        // outside the shape.
        flags[0] = 42;
        return flags;
    }
    void Update() override {}
    const char* KindName() const override { return "Counting"; }
    bool CreateDeviceObjects(vtn::gfx::Device*) override {
        ++creates;
        return createSucceeds;
    }
    void ReleaseDeviceObjects() override { ++releases; }
    bool Render() override { return true; }
    const vtn::visual::ShapeElementHeader* ElementHeaderAt(int) const override { return nullptr; }
    float ElementSizeAt(int) const override { return 0; }
    // Shows which record the base class points at, the live one or the previous one.
    const PresetRecord* Record() const { return CShape::Record; }

    int creates{};
    int releases{};
    bool createSucceeds{true};
};

class SequencerHost : public PresetHost {
public:
    bool IsModeChanging() override { return modeChanging; }
    void SendPresetApplied(int* flags, PresetEntry* entry) override {
        applied.push_back(entry->strEqualizer);
        lastFlags = flags;
        // Sampled during the call, because by the time ApplyPreset returns the pause has already
        // been lifted.
        pausedWhileTold = g_enginePaused.load();
    }
    void RecoverDisplayMode() override { ++recoveries; }
    void FireTimer(int id) override { fired.push_back(id); }
    void EnableAutoPreset(int on) override { autoPreset.push_back(on); }
    void KillStatusTimer() override { ++statusKills; }
    bool PlayerExists() override { return true; }
    void SetPlayState(int state, int) override { playStates.push_back(state); }

    bool modeChanging{};
    std::vector<std::string> applied;
    int* lastFlags{};
    int pausedWhileTold{};
    int recoveries{};
    int statusKills{};
    std::vector<int> fired;
    std::vector<int> autoPreset;
    std::vector<int> playStates;
};

// Each preset has its own width (10, 20, 30), so nWidth tells which one is live. Preset3 is the
// one with a shape image.
const std::string kTable =
    "[Base]\r\nnValidCnt=3\r\nstrValid[0]=Preset1\r\nstrValid[1]=Preset2\r\nstrValid[2]=Preset3\r\n"
    "[Preset1]\r\nstrEqualizer=Original\r\nnWidth=10\r\n"
    "[Preset2]\r\nstrEqualizer=Laser\r\nnWidth=20\r\n"
    "[Preset3]\r\nstrEqualizer=Spread\r\nnWidth=30\r\nnShapeCnt=1\r\naStrShape[0]=a.bmp\r\n";

class Sequencer : public ::testing::Test {
protected:
    Sequencer() {
        ThePresetTable().Load(kTable.data(), static_cast<unsigned>(kTable.size()));
        for (int k = 0; k < kShapeKindCount; ++k)
            for (int v = 0; v < kShapeViewCount; ++v)
                for (int h = 0; h < 2; ++h) table[k][v][h] = &shapes[k][v][h];
        // The composer and texture cache are null here, so these tests cover applying without
        // either of them.
        sequencer.Bind({&scene, nullptr, nullptr, &table});
        SetPresetHost(&host);
        CreateEngineEvents();
        g_outputCount = 1;
        // The globals outlive a test, so each one starts unpaused, with no crossfade running and
        // with empty presets.
        g_enginePaused = 0;
        g_transitionActive = 0;
        g_currentPreset = PresetEntry();
        g_previousPreset = PresetEntry();
        g_transitionDelay = 1.5f;
    }
    ~Sequencer() override {
        SetPresetHost(nullptr);
        DestroyEngineEvents();
    }
    // Looks at view 0; half picks one of the two instances of the kind.
    CountingShape& Shape(int kind, int half) { return shapes[kind][0][half]; }

    SceneState scene;
    CountingShape shapes[kShapeKindCount][kShapeViewCount][2];
    ShapeInstanceTable table{};
    SequencerHost host;
    PresetSequencer sequencer;
};

TEST_F(Sequencer, FirstApplyGivesPreset1AndTheNextCrossfadesFromIt) {
    EXPECT_EQ(sequencer.CurrentId(), PresetSequencer::kKeepCurrent);
    // With nothing applied yet there is no current preset to keep, so the request falls back to
    // kDefaultPreset, which loads Preset1.
    ASSERT_EQ(sequencer.ApplyPreset(PresetSequencer::kKeepCurrent, 1, nullptr, nullptr), 1);
    EXPECT_EQ(sequencer.CurrentId(), PresetSequencer::kDefaultPreset);
    EXPECT_EQ(g_currentPreset.nWidth, 10);
    EXPECT_EQ(scene.currentShapes[0], &Shape(0, 0));
    EXPECT_EQ(scene.transitionActive.load(), 0);  // nothing to fade from yet
    // Taken from g_transitionDelay, which the fixture set to 1.5.
    EXPECT_FLOAT_EQ(g_currentPreset.fTransitionTime, 1.5f);
    EXPECT_EQ(g_currentPreset.values[PresetEntry::kAppliedIdValue], -1);
    EXPECT_EQ(g_presetUIFlags[0], 42);
    EXPECT_EQ(g_presetUIFlags[29], 1);
    EXPECT_EQ(host.lastFlags, g_presetUIFlags);
    EXPECT_EQ(host.pausedWhileTold, 1);
    EXPECT_EQ(g_enginePaused.load(), 0);
    EXPECT_FALSE(PauseRequestEvent->IsSet());
    EXPECT_EQ(g_currentAddonSettings.nMainAxisNumber, 5);  // the default block

    ASSERT_EQ(sequencer.ApplyPreset(PresetSequencer::kKeepCurrent, 1, nullptr, nullptr), 1);
    EXPECT_EQ(scene.transitionActive.load(), 1);
    EXPECT_EQ(g_transitionActive.load(), 1);
    EXPECT_EQ(g_previousPreset.nWidth, 10);
    EXPECT_EQ(g_previousPreset.values[PresetEntry::kAppliedIdValue], -1);
    EXPECT_EQ(scene.previousShapes[0], &Shape(0, 0));
    EXPECT_EQ(scene.currentShapes[0], &Shape(0, 1));
    // The outgoing shape must follow its record to g_previousPreset; left on the live record, it
    // would be drawn with the new preset's values during the crossfade.
    EXPECT_EQ(Shape(0, 0).Record(), &g_previousPreset);
}

TEST_F(Sequencer, ApplyWaitsForTheWorkerToParkAtAFrameBoundary) {
    // With the event reset, the park can't complete until the worker reports the end of a frame.
    FrameDoneEvent->Reset();
    std::thread worker([] {
        while (!PauseRequestEvent->IsSet()) vtn::sys::Sleep(1);
        FrameDoneEvent->Set();
    });
    EXPECT_EQ(sequencer.ApplyPreset(-1, 1, nullptr, nullptr), 1);
    // The worker ends once it has seen the pause request, so the join would hang if the apply had
    // not made one.
    worker.join();
    EXPECT_EQ(host.pausedWhileTold, 1);
    EXPECT_EQ(g_enginePaused.load(), 0);
    EXPECT_FALSE(PauseRequestEvent->IsSet());
}

TEST_F(Sequencer, TheSameKindAlternatesInstancesAndTakesTheFirstBackWithoutRelease) {
    // The applies use instances 0, 1 and 0 again. Instance 0 is therefore created twice and
    // instance 1 once, and taking instance 0 back does not release it first.
    for (int i = 0; i < 3; ++i) sequencer.ApplyPreset(-1, 0, nullptr, nullptr);
    EXPECT_EQ(scene.currentShapes[0], &Shape(0, 0));
    EXPECT_EQ(scene.previousShapes[0], &Shape(0, 1));
    EXPECT_EQ(Shape(0, 0).creates, 2);
    EXPECT_EQ(Shape(0, 0).releases, 0);
    EXPECT_EQ(Shape(0, 1).creates, 1);
}

TEST_F(Sequencer, PlaysInSequenceAtRandomAndNow) {
    sequencer.AddToPlayOrder(20, "Preset1");
    sequencer.AddToPlayOrder(21, "Preset2");
    sequencer.AddToPlayOrder(22, "Preset3");
    // Starts at the given id rather than at the front, and switches automatic play on.
    sequencer.PlayFromList(21);
    EXPECT_EQ(host.autoPreset, std::vector<int>{1});
    EXPECT_EQ(g_currentPreset.nWidth, 20);
    sequencer.PlayNext();
    EXPECT_EQ(g_currentPreset.nWidth, 30);
    sequencer.PlayNext();  // wraps past the head
    EXPECT_EQ(g_currentPreset.nWidth, 10);

    // Seed 1: the first draws are 41 and 18467; 41 % 3 = 2 (Preset3), 18467 % 3 = 2 again,
    // which is the cursor, so the step goes on in sequence to Preset1.
    sequencer.Random().Seed(1);
    sequencer.PlayRandom();
    EXPECT_EQ(g_currentPreset.nWidth, 30);
    sequencer.PlayRandom();
    EXPECT_EQ(g_currentPreset.nWidth, 10);

    sequencer.AdvanceNow();
    // Advancing fires timer 0 through the host and leaves the stepping to that timer.
    EXPECT_EQ(host.fired, std::vector<int>{0});
}

// Traced for seed 1: 1 * 214013 + 2531011 = 2745024, and shifting right by 16 bits gives 41. Fixed
// values keep the random order the same whatever the platform's rand() does.
TEST_F(Sequencer, TheGeneratorIsTheProgramsOwn) {
    PresetRandom random;
    random.Seed(1);
    EXPECT_EQ(random.Next(), 41);
    EXPECT_EQ(random.Next(), 18467);
    EXPECT_EQ(random.Next(), 6334);
}

TEST_F(Sequencer, PlayFromListStartsFromTheFirstForAnUnknownIdAndUsesTheDefaultWhenEmpty) {
    sequencer.PlayFromList(7);
    // With an empty play order the default preset is applied and automatic play is switched off,
    // whatever id was asked for.
    EXPECT_EQ(sequencer.CurrentId(), -1);
    EXPECT_EQ(host.autoPreset, std::vector<int>{0});
    sequencer.AddToPlayOrder(5, "Preset2");
    sequencer.AddToPlayOrder(6, "Preset3");
    sequencer.PlayFromList(99);
    // Id 99 is not in the order, so play starts at its first entry, id 5.
    EXPECT_EQ(sequencer.CurrentId(), 5);
    EXPECT_EQ(g_currentPreset.nWidth, 20);
}

TEST_F(Sequencer, SteppingIsRefusedWhileBusyElsewhereOrWithNothingToStep) {
    EXPECT_EQ(sequencer.PlayNext(), 0);  // empty play order
    EXPECT_EQ(sequencer.PlayRandom(), 0);
    sequencer.AddToPlayOrder(1, "Preset2");
    host.modeChanging = true;
    EXPECT_EQ(sequencer.PlayNext(), 0);
    host.modeChanging = false;
    // Stands for a pause held by another path; stepping is refused instead of waiting for it.
    g_enginePaused = 1;
    EXPECT_EQ(sequencer.PlayRandom(), 0);
    g_enginePaused = 0;
    EXPECT_TRUE(host.applied.empty());
    // One entry: the random step applies it again through the sequence.
    sequencer.PlayNext();
    // A draw modulo 1 is 0, the entry already playing, so the step moves on in sequence and wraps
    // round to the same entry.
    EXPECT_EQ(sequencer.PlayRandom(), 1);
    EXPECT_EQ(host.applied.size(), 2u);
}

TEST_F(Sequencer, AMissingDefaultPresetIsAClearErrorAndReleasesTheEngine) {
    const std::string empty = "[Base]\r\nnValidCnt=0\r\n";
    ThePresetTable().Load(empty.data(), static_cast<unsigned>(empty.size()));
    // A marker value: if it survives, the failure came before the live preset was replaced.
    g_currentPreset.nWidth = 77;
    EXPECT_EQ(sequencer.ApplyPreset(-1, 1, nullptr, nullptr), 0);
    EXPECT_NE(sequencer.GetErrorText().find("Preset1"), std::string::npos);
    EXPECT_EQ(g_currentPreset.nWidth, 77);
    EXPECT_EQ(g_enginePaused.load(), 0);
    EXPECT_FALSE(PauseRequestEvent->IsSet());
    EXPECT_TRUE(host.applied.empty());
}

TEST_F(Sequencer, AFailedShapeReleasesTheEngineAndRecoversTheDisplay) {
    // Instance 0 is the one a first apply takes, so this makes the very first creation fail.
    Shape(0, 0).createSucceeds = false;
    EXPECT_EQ(sequencer.ApplyPreset(-1, 1, nullptr, nullptr), 0);
    EXPECT_EQ(host.recoveries, 1);
    EXPECT_EQ(g_enginePaused.load(), 0);
    EXPECT_FALSE(PauseRequestEvent->IsSet());
    // Not left busy: the next apply runs.
    Shape(0, 1).createSucceeds = true;
    // Instance 0 still fails, so success here also shows that the retry took the other instance.
    EXPECT_EQ(sequencer.ApplyPreset(-1, 1, nullptr, nullptr), 1);
}

TEST_F(Sequencer, StatusTextMultiImagesGivenRecordAndAutoInput) {
    scene.statusCode = 55;
    sequencer.AddToPlayOrder(3, "Preset3");
    sequencer.PlayFromList(3);
    // An apply leaves status code 55 in place, while code 12 below is cleared and its timer
    // stopped.
    EXPECT_EQ(scene.statusCode.load(), 55);
    EXPECT_EQ(g_multiShapeImages, 0);  // "Spread" with one image

    scene.statusCode = 12;
    PresetRecord record;
    record.strEqualizer = "Original";
    record.nShapeCnt = 2;
    AddonSettings block;
    block.nAutoInput = 3;
    // Id 3 is Preset3 in the table, but the given record and block take its place: kind "Original"
    // with two images instead of "Spread" with one.
    sequencer.ApplyPreset(3, 1, &record, &block);
    EXPECT_EQ(scene.statusCode.load(), 0);
    EXPECT_EQ(host.statusKills, 1);
    EXPECT_EQ(g_multiShapeImages, 1);
    EXPECT_EQ(scene.multiShapeImages.load(), 1);
    // The add-on block's nAutoInput of 3 makes the apply switch the player to microphone input.
    EXPECT_EQ(host.playStates, std::vector<int>{kSourceMicIn});
}

TEST_F(Sequencer, AnUnknownKindKeepsTheViewsShapes) {
    PresetRecord record;
    // Kind names are matched with their case, so "original" finds no shape. The record still
    // becomes the live preset, and the view keeps what it had, here null.
    record.strEqualizer = "original";
    sequencer.ApplyPreset(-1, 0, &record, nullptr);
    EXPECT_EQ(scene.currentShapes[0], nullptr);
    EXPECT_EQ(g_currentPreset.strEqualizer, "original");
}

}  // namespace
