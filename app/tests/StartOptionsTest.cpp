/*
 * Tests the path a saved option takes: pairs of lines in option.dat become a map, each value is
 * checked against its option's rules, and small planning functions turn accepted values into rows,
 * seconds, selections and modes. Reading and applying are kept apart, so a value the start cannot
 * use still sits in the map and is written back unchanged. File tests work in a throwaway folder
 * of their own and also cover writes that fail midway. The last tests hold the option table, the
 * checker, the writer and the start's own reading to one another.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/StartOptions.h"
#include "tests/LocaleScope.h"

using namespace vtn::app;

namespace {

// Owns one new folder and deletes it with its content at the end of the scope, also when an ASSERT
// leaves the test early. A copy would delete the same folder a second time, so it is declared in
// place and not passed on.
struct TempDir {
    std::string path;
    TempDir() {
        // mkdtemp writes the chosen name over the X's, so it needs a writable array and not a
        // string literal.
        char name[] = "/tmp/vtn-options-XXXXXX";
        path = mkdtemp(name);
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
};

// The whole file as bytes. A file that cannot be opened gives an empty string, the same as an
// empty file.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces the file's content. The stream is a temporary that closes at the end of the statement,
// so the bytes can be read back on the caller's next line.
void Spit(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

// An empty value still gets its line: Z is followed by a blank one. Without it a reader taking
// lines in twos would pair the next key with the wrong line.
TEST(OptionFile, WritesPairsInByteOrderOfTheKeysWithCrLf) {
    const OptionMap options = {{"RES", "800*600"}, {"BGTYPE", "SAME"}, {"Z", ""}, {"FFT", "512"}};
    EXPECT_EQ(FormatOptionText(options),
              "BGTYPE\r\nSAME\r\nFFT\r\n512\r\nRES\r\n800*600\r\nZ\r\n\r\n");
    // Byte order: upper case before lower case.
    EXPECT_EQ(FormatOptionText({{"a", "1"}, {"B", "2"}}), "B\r\n2\r\na\r\n1\r\n");
}

TEST(OptionFile, RoundTripKeepsEveryPair) {
    TempDir dir;
    const std::string path = dir.path + "/option.dat";
    // The values carry the characters most likely to be mangled: colon, brackets, commas, a space
    // and slashes.
    const OptionMap options = {{"BYTIME", "3:20"},         {"MODE", "FULL"},
                               {"PRESETLIST", "(2,5,7)"},  {"PLAYLIST", "/home/u/a b.m3u"},
                               {"TRANSITION", "2.500000"}, {"VOLUME", "70"}};
    ASSERT_TRUE(WriteFileReplacing(path, FormatOptionText(options)));
    OptionMap read;
    ASSERT_EQ(ReadOptionFile(path, &read), OptionFileRead::kRead);
    EXPECT_EQ(read, options);
}

TEST(OptionFile, ReadsTheTableOfOddInputs) {
    struct Case {
        const char* text;
        OptionMap expected;
    } cases[] = {
        {"FFT\r\n512\r\nMODE\r\n", {{"FFT", "512"}}},          // odd count: last line dropped
        {"FFT\n512\n", {{"FFT", "512"}}},                      // LF only
        {"FFT\r\n512\r\nFFT\r\n1024\r\n", {{"FFT", "1024"}}},  // the later pair wins
        {"A\r\r\nB\r\n", {{"A\r", "B"}}},                      // cut at the last CR only
        {"FFT\r\n512", {{"FFT", "512"}}},                      // no line end at the end
    };
    for (const Case& c : cases) EXPECT_EQ(ParseOptionText(c.text), c.expected) << c.text;
}

// What the user saved stays in the map, whatever it is; a value the start cannot apply at all is
// traced with its line, and the values around it stand.
TEST(OptionFile, EveryPairIsKeptAndValuesThatCannotBeAppliedAreTracedWithTheirLine) {
    struct Case {
        const char* key;
        const char* value;
        bool applied;
    } cases[] = {
        {"BYTIME", "99999999999:99", false},  // beyond any int
        {"BYTIME", "1:x", false},
        {"BYTIME", "0:0", true},  // held at the by-time slider's ends when applied
        {"BYTIME", "15:0", true},
        {"BYTIME", "-1:30", true},
        {"BYTIME", "45", true},
        {"BYTIME", "OFF", true},
        {"TRANSITION", "nan", false},
        {"TRANSITION", "inf", false},
        {"TRANSITION", "fast", false},
        {"TRANSITION", "12.5", true},  // cut to 9.9 when applied
        {"FPS", "60fps", false},
        {"FPS", "99999999999999999999", false},
        {"FPS", "121", true},
        {"BYVOLUME", "1001", true},
        {"BYVOLUME", "loud", false},
        {"VOLUME", "", false},
        {"VOLUME", "-1", true},        // kept: the start does nothing with the volume
        {"QUITTIME", "24:00", false},  // no clock time: nothing is powered off
        {"QUITTIME", "23:60", false},
        {"QUITTIME", "1230", false},
        {"QUITTIME", "23:59", true},
        {"RES", "0*0", true},
        {"RES", "800*0", true},  // the row nearest no pixels at all
        {"RES", "800x600", false},
        {"RES", "-2147483648*2147483647", true},
        {"FFT", "1000", false},
        {"MODE", "full", false},
        {"MIDIINPORT", "two", false},
        {"MIDIINPORT", "-5", true},
        {"GARBAGE", "appended", false},
        {"\x01\x02", "\xff", false},
    };
    for (const Case& c : cases) {
        const std::string text =
            std::string("AUTOPLAY\r\nRANDOM\r\n") + c.key + "\r\n" + c.value + "\r\nZZZ\r\n";
        std::vector<std::string> notApplied;
        const OptionMap options = ParseCheckedOptionText(text, &notApplied);
        const std::string what = std::string(c.key) + " " + c.value;
        ASSERT_EQ(options.count(c.key), 1u) << what;
        EXPECT_EQ(options.at(c.key), c.value) << what;
        EXPECT_EQ(options.at("AUTOPLAY"), "RANDOM") << what;
        // An empty answer means the value can be applied; otherwise the text is the reason. It has
        // to agree with what the parser traced below.
        EXPECT_EQ(RefuseOptionValue(c.key, c.value).empty(), c.applied) << what;
        if (c.applied) {
            // The message is built only when the expectation fails, so front() is not called on
            // the empty vector.
            EXPECT_TRUE(notApplied.empty()) << what << ": " << notApplied.front();
        } else {
            ASSERT_EQ(notApplied.size(), 1u) << what;
            EXPECT_EQ(notApplied[0].rfind("line 3: ", 0), 0u) << notApplied[0];
            EXPECT_NE(notApplied[0].find(c.key), std::string::npos) << notApplied[0];
        }
    }
}

// The saved value stays as it is; the start holds it to what the control takes.
TEST(StartOptions, NumbersAreAppliedWithinTheirControlsRange) {
    // Minutes and seconds are joined and then held to 1 to 600: 2:05 is 2 * 60 + 5 = 125, 15:0 is
    // 900 and becomes 600, -3:0 is -180 and becomes 1. A lone 45 counts as seconds. The row of two
    // largest ints must reach 600 too, although its sum does not fit an int.
    const struct {
        const char* byTime;
        int seconds;
    } byTimes[] = {{"0:0", 1},    {"15:0", 600}, {"-3:0", 1},  {"2147483647:2147483647", 600},
                   {"2:05", 125}, {"45", 45},    {"10:0", 600}};
    for (const auto& c : byTimes) {
        const AutoPresetPlan plan = PlanAutoPreset({{"BYTIME", c.byTime}});
        EXPECT_TRUE(plan.setByTime) << c.byTime;
        EXPECT_EQ(plan.byTimeSeconds, c.seconds) << c.byTime;
        // Bit 1 is there without any option; BYTIME adds bit 16.
        EXPECT_EQ(plan.mode, 1u | 16u) << c.byTime;
    }
    // A number too large for an int is refused, not held at 600, so the slider stays untouched.
    EXPECT_FALSE(PlanAutoPreset({{"BYTIME", "99999999999:99"}}).setByTime);
    EXPECT_EQ(PlanAutoPreset({{"BYVOLUME", "5000"}}).byVolumeLevel, 1000);
    EXPECT_EQ(PlanAutoPreset({{"BYVOLUME", "-5"}}).byVolumeLevel, 0);
    EXPECT_FALSE(PlanAutoPreset({{"BYVOLUME", "loud"}}).setByVolume);
    EXPECT_EQ(TransitionOptionSeconds("nan"), 0.0f);
    // LeadingInt stops at the ends of int instead of wrapping. The lowest int is written as a
    // subtraction because 2147483648 is no int literal.
    EXPECT_EQ(LeadingInt("99999999999"), 2147483647);
    EXPECT_EQ(LeadingInt("-99999999999"), -2147483647 - 1);
}

TEST(OptionFile, UnknownKeysAndTheirValuesAreWrittenBack) {
    TempDir dir;
    const std::string path = dir.path + "/option.dat";
    // The keys are already in byte order, so the formatted text can be compared with the input
    // byte for byte. It mixes an unknown key, a value out of range and one that cannot be applied.
    const std::string text =
        "BYTIME\r\n15:0\r\nFFT\r\n1024\r\nLATER\r\nkey of a newer version\r\nMIDIINPORT\r\n-5\r\n"
        "RES\r\n0*0\r\nTRANSITION\r\nnan\r\n";
    Spit(path, text);
    OptionMap options;
    ASSERT_EQ(ReadOptionFile(path, &options), OptionFileRead::kRead);
    EXPECT_EQ(options.size(), 6u);
    EXPECT_EQ(FormatOptionText(options), text);
}

TEST(OptionFile, AFileBeyondTheSizeCapIsNotRead) {
    TempDir dir;
    const std::string path = dir.path + "/option.dat";
    std::string text = "FFT\r\n1024\r\n";
    // The padding alone takes the file past the cap, while the FFT pair before it is sound.
    // Nothing of such a file may be used, not even its good start.
    text += "PRESETLIST\r\n" + std::string(kMaxOptionFileBytes, '1') + "\r\n";
    Spit(path, text);
    // The old entry shows that a failed read empties the map and does not leave earlier options
    // standing.
    OptionMap options = {{"OLD", "x"}};
    EXPECT_EQ(ReadOptionFile(path, &options), OptionFileRead::kUnreadable);
    EXPECT_TRUE(options.empty());
    // A folder in the file's place is there but cannot be read either.
    const std::string folder = dir.path + "/folder.dat";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    EXPECT_EQ(ReadOptionFile(folder, &options), OptionFileRead::kUnreadable);
}

TEST(OptionFile, MissingOrEmptyFileLeavesTheMapEmpty) {
    TempDir dir;
    OptionMap options = {{"OLD", "x"}};
    EXPECT_EQ(ReadOptionFile(dir.path + "/option.dat", &options), OptionFileRead::kMissingOrEmpty);
    EXPECT_TRUE(options.empty());
    Spit(dir.path + "/option.dat", "");
    // Filled again because the first read has emptied it; otherwise the second check would prove
    // nothing.
    options = {{"OLD", "x"}};
    EXPECT_EQ(ReadOptionFile(dir.path + "/option.dat", &options), OptionFileRead::kMissingOrEmpty);
    EXPECT_TRUE(options.empty());
}

// Files of this process can grow to `bytes` only, as on a full disk: a write past it fails (for
// root as well). The old limit comes back at the end of the scope.
class FileSizeLimit {
public:
    // The limit holds for the whole process, including anything the test framework writes, so the
    // object should live just around the write under test.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldSignal = std::signal(SIGXFSZ, SIG_IGN);  // the write fails instead of ending us
        // Only the soft limit is lowered. The hard one stays, since a process without privileges
        // could not raise it again and the destructor could not restore the old state.
        const rlimit low{bytes, m_old.rlim_max};
        m_set = setrlimit(RLIMIT_FSIZE, &low) == 0;
    }
    // The limit goes back before the signal handler does, so no write can meet the low limit while
    // SIGXFSZ would end the process.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldSignal);
    }
    // To be asserted before the write: if the limit was not taken, the write would succeed and the
    // test would fail for the wrong reason.
    bool Set() const { return m_set; }

private:
    rlimit m_old{};
    void (*m_oldSignal)(int){};
    bool m_set{};
};

TEST(OptionFile, FailedWriteKeepsTheOldFileWhole) {
    TempDir dir;
    const std::string path = dir.path + "/option.dat";
    Spit(path, "FFT\r\n512\r\n");
    std::string error;
    {
        // The new text stops after four bytes.
        FileSizeLimit full(4);
        ASSERT_TRUE(full.Set());
        // The text has 12 bytes, so the limit cuts it right after MODE.
        EXPECT_FALSE(WriteFileReplacing(path, "MODE\r\nFULL\r\n", &error));
    }
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Slurp(path), "FFT\r\n512\r\n");
    // Nor is the cut-off temporary file left beside it.
    EXPECT_EQ(std::system(("test $(ls -A '" + dir.path + "' | wc -l) -eq 1").c_str()), 0);
}

TEST(OptionFile, FailedRenameReportsAndLeavesNoTemporaryFile) {
    TempDir dir;
    const std::string path = dir.path + "/option.dat";
    // A folder in the file's place cannot be replaced by a file.
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    // A file inside lets the test see that the folder in the way keeps its content.
    Spit(path + "/inside", "x");
    std::string error;
    EXPECT_FALSE(WriteFileReplacing(path, "FFT\r\n512\r\n", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Slurp(path + "/inside"), "x");
    // ls -A lists hidden names too, so a leftover temporary file would be counted whatever its
    // name. The one entry allowed is the folder itself.
    EXPECT_EQ(std::system(("test $(ls -A '" + dir.path + "' | wc -l) -eq 1").c_str()), 0);
}

TEST(OptionFile, WriteReplacesTheOldFileAndLeavesNoTemporaryFile) {
    TempDir dir;
    const std::string path = dir.path + "/option.dat";
    // The old text is longer than the new one, so writing over it in place would leave part of the
    // MODE pair behind.
    Spit(path, "FFT\r\n512\r\nMODE\r\nFULL\r\n");
    ASSERT_TRUE(WriteFileReplacing(path, "FFT\r\n1024\r\n"));
    EXPECT_EQ(Slurp(path), "FFT\r\n1024\r\n");
    EXPECT_EQ(std::system(("test $(ls -A '" + dir.path + "' | wc -l) -eq 1").c_str()), 0);
}

TEST(OptionFile, LineBreaksAreFound) {
    // Either character counts by itself. A value holding one would spread over more lines and
    // shift the pairs after it.
    EXPECT_TRUE(HoldsLineBreak("a\nb"));
    EXPECT_TRUE(HoldsLineBreak("a\r"));
    EXPECT_FALSE(HoldsLineBreak("/home/u/list (1).m3u"));
}

TEST(StartOptions, FftFpsAndTransitionValues) {
    EXPECT_EQ(FftOptionAction("512"), 1);
    EXPECT_EQ(FftOptionAction("4096"), 4);
    EXPECT_EQ(FftOptionAction("8192"), 0);
    struct Fps {
        const char* value;
        int rate;
    } fps[] = {{"45", 60}, {"0", 15},   {"15", 15}, {"16", 30},  {"30", 30},
               {"60", 60}, {"61", 120}, {"x", 15},  {"120", 120}};
    // Going through the row and back keeps row numbers out of the table. A rate is raised to the
    // next of 15, 30, 60 and 120, as 16 to 30 and 61 to 120; above that it stays at 120, and a
    // value that is no number gives 15.
    for (const Fps& f : fps) EXPECT_EQ(FpsOfRow(FpsOptionRow(f.value)), f.rate) << f.value;
    EXPECT_FLOAT_EQ(TransitionOptionSeconds("12.5"), 9.9f);
    EXPECT_FLOAT_EQ(TransitionOptionSeconds("-3"), 0.0f);
    EXPECT_FLOAT_EQ(TransitionOptionSeconds("2.500000"), 2.5f);
    EXPECT_FLOAT_EQ(TransitionOptionSeconds("soon"), 0.0f);
}

TEST(StartOptions, ResolutionTakesTheExactSizeElseTheNearestPixelCount) {
    const std::vector<Resolution> items = {{800, 600}, {1024, 768}, {1280, 1024}};
    // 1000*700 is 700000 pixels. Row 1 has 786432 and is 86432 away, row 0 has 480000 and is
    // 220000 away.
    EXPECT_EQ(ChooseResolutionRow(items, "1000*700"), 1);
    EXPECT_EQ(ChooseResolutionRow(items, "1280*1024"), 2);
    EXPECT_EQ(ChooseResolutionRow(items, "800*600"), 0);
    // One side alike is no exact size: 800*0 has no pixels, so the smallest row is nearest.
    EXPECT_EQ(ChooseResolutionRow({{1024, 768}, {640, 480}, {800, 600}}, "800*0"), 1);
    // Nothing within ten million pixels: row 0.
    EXPECT_EQ(ChooseResolutionRow(items, "8000*6000"), 0);
    // A value that is not a pair reads as width 0.
    EXPECT_EQ(ChooseResolutionRow({{0, 0}, {640, 480}}, "junk"), 0);
}

TEST(StartOptions, PresetSelectsAddedItemsOrTheBracketedNumbers) {
    // The second argument is the number of items, and those from position 20 on count as added.
    // With 20 items there is none, so the present selection is kept; -1 means no position to
    // apply.
    PresetOptionPlan p = PlanPresetOption("ONLYADDED", 20);
    EXPECT_FALSE(p.clearSelection);
    EXPECT_EQ(p.applyPosition, -1);
    p = PlanPresetOption("ONLYADDED", 23);
    EXPECT_TRUE(p.clearSelection);
    EXPECT_EQ(p.select, (std::vector<int>{20, 21, 22}));
    EXPECT_EQ(p.applyPosition, 20);
    p = PlanPresetOption("(3,1,5)", 23);
    EXPECT_TRUE(p.clearSelection);
    // Numbers in the option start at 1 and positions at 0. The written order is kept, not sorted.
    EXPECT_EQ(p.select, (std::vector<int>{2, 0, 4}));
    EXPECT_EQ(p.applyPosition, -1);
    // Numbers that name no item are passed over.
    EXPECT_EQ(PlanPresetOption("(0,2,99)", 23).select, (std::vector<int>{1}));
    for (const char* plain : {"ALL", "BYLIST"}) {
        p = PlanPresetOption(plain, 23);
        EXPECT_FALSE(p.clearSelection) << plain;
        EXPECT_TRUE(p.select.empty()) << plain;
    }
}

TEST(StartOptions, AutomaticPresetChangeModeWord) {
    // The mode word is a sum of bits on a base of 1: SEQUENCE adds 2, RANDOM 4, BYSONG 8, a time
    // 16 and a volume 32, so RANDOM with a volume gives 1 + 4 + 32 = 37. OFF and an unknown word
    // add nothing, yet the plan is still applied because the option is present.
    struct Case {
        OptionMap options;
        bool apply;
        uint32_t mode;
        int byTime;    // -1: slider untouched
        int byVolume;  // -1: slider untouched
    } cases[] = {
        {{}, false, 1, -1, -1},
        {{{"BYTIME", "1:30"}}, true, 17, 90, -1},
        {{{"AUTOPLAY", "SEQUENCE"}}, true, 3, -1, -1},
        {{{"AUTOPLAY", "RANDOM"}, {"BYVOLUME", "500"}}, true, 37, -1, 500},
        {{{"AUTOPLAY", "BYSONG"}, {"BYTIME", "OFF"}}, true, 9, -1, -1},
        {{{"AUTOPLAY", "LOUD"}}, true, 1, -1, -1},
        {{{"BYVOLUME", "OFF"}}, true, 1, -1, -1},
        {{{"BYTIME", "45"}}, true, 17, 45, -1},
    };
    for (const Case& c : cases) {
        const AutoPresetPlan p = PlanAutoPreset(c.options);
        const std::string what = FormatOptionText(c.options);
        EXPECT_EQ(p.apply, c.apply) << what;
        EXPECT_EQ(p.mode, c.mode) << what;
        // Flag and value fold into one number; -1 cannot be mistaken for a planned value, as those
        // are held at 1 or 0 and above.
        EXPECT_EQ(p.setByTime ? p.byTimeSeconds : -1, c.byTime) << what;
        EXPECT_EQ(p.setByVolume ? p.byVolumeLevel : -1, c.byVolume) << what;
    }
}

TEST(StartOptions, DisplayModeOfTheModeOption) {
    EXPECT_EQ(PlanDisplayMode({}), StartDisplayMode::kPreview);
    EXPECT_EQ(PlanDisplayMode({{"MODE", "PREVIEW"}}), StartDisplayMode::kPreview);
    EXPECT_EQ(PlanDisplayMode({{"MODE", "VOUT"}}), StartDisplayMode::kVideoOut);
    EXPECT_EQ(PlanDisplayMode({{"MODE", "BOTH"}}), StartDisplayMode::kBoth);
    EXPECT_EQ(PlanDisplayMode({{"MODE", "FULL"}}), StartDisplayMode::kFullScreen);
    // Words are matched with their case, and an unknown one falls back to the preview.
    EXPECT_EQ(PlanDisplayMode({{"MODE", "full"}}), StartDisplayMode::kPreview);
}

// A value as the dialog writes it for the option.
std::string WrittenValue(const OptionSpec& o) {
    switch (o.kind) {
        case OptionKind::kChoice:
            return o.choices.back();
        case OptionKind::kWhole:
            // The top of the range is the value an off-by-one in the check would refuse. Without a
            // range a negative number must pass as well.
            return std::to_string(o.range ? o.range->high : -7);
        case OptionKind::kPair:
            // One side takes its high end and the other its low end, so a check that swaps the two
            // ranges is likely to show.
            return FormatPair(o, o.range ? o.range->high : 640,
                              o.secondRange ? o.secondRange->low : 480);
        case OptionKind::kByTime:
            return FormatPair(o, 2, 5);
        case OptionKind::kSeconds:
            return FormatSeconds(2.5f);
        case OptionKind::kText:
            return o.choices.empty() ? "/home/u/a list.m3u" : o.choices.front();
    }
    return {};
}

TEST(OptionSchema, OneTableInTheFilesOrderReadsWhatItsWriterWrites) {
    const std::vector<OptionSpec>& table = OptionTable();
    // Strictly rising names also rule out duplicates. This is the order in which the map writes
    // its keys.
    for (size_t i = 1; i < table.size(); ++i)
        EXPECT_LT(std::string(table[i - 1].name), std::string(table[i].name)) << table[i].name;
    for (const OptionSpec& o : table) {
        // Compares addresses: the lookup has to return the table's own entry, not a copy.
        EXPECT_EQ(FindOption(o.name), &o);
        EXPECT_EQ(RefuseOptionValue(o.name, WrittenValue(o)), "") << o.name;
        // OFF must pass exactly where the table allows it: by the flag, as free text, or as a
        // listed choice. Both directions are checked, so an option that wrongly takes OFF fails
        // too.
        EXPECT_EQ(
            RefuseOptionValue(o.name, "OFF").empty(),
            o.takesOff || o.kind == OptionKind::kText ||
                (o.kind == OptionKind::kChoice && std::find(o.choices.begin(), o.choices.end(),
                                                            std::string("OFF")) != o.choices.end()))
            << o.name;
    }
    EXPECT_EQ(FindOption("LATER"), nullptr);
    EXPECT_EQ(FindOption("fps"), nullptr);
}

// The start applies a value through the same reading that decided it can be applied.
TEST(OptionSchema, TheStartReadsANumberAsTheCheckDoes) {
    // Blanks around the number and a plus sign are fine; letters behind it, a blank inside or a
    // hex prefix are not. A rate of 15 does not by itself mean refusal, as -5 is accepted and
    // lands there too.
    const struct {
        const char* value;
        bool applied;
        int rate;
    } cases[] = {
        {"45", true, 60},     {" 45\t", true, 60},        {"+61", true, 120},
        {"45abc", false, 15}, {"4 5", false, 15},         {"0x40", false, 15},
        {"", false, 15},      {"99999999999", false, 15}, {"-5", true, 15},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RefuseOptionValue("FPS", c.value).empty(), c.applied) << c.value;
        EXPECT_EQ(WholeNumber(c.value).has_value(), c.applied) << c.value;
        EXPECT_EQ(FpsOfRow(FpsOptionRow(c.value)), c.rate) << c.value;
    }
    // What the dialog shows of a saved value is its leading number.
    EXPECT_EQ(LeadingInt("45abc"), 45);
    // SplitIntPair takes the leading number of a side, while ParsePair wants the whole side to be
    // a number and otherwise gives no pair.
    EXPECT_EQ(SplitIntPair("7:30pm", ':').second, 30);
    EXPECT_FALSE(ParsePair("7:30pm", ':'));
    EXPECT_EQ(ParsePair(" 7 : 30 ", ':')->second, 30);
}

// option.dat from any desktop reads the same on every other: a point, never a comma.
TEST(OptionSchema, SecondsHaveAPointInEveryLocale) {
    for (const std::string& name : vtn::testsupport::TestLocales()) {
        vtn::testsupport::LocaleScope locale(name);
        // Without this stop, a locale that could not be set would let the checks pass without
        // testing it.
        ASSERT_TRUE(locale.Ok()) << name;
        EXPECT_EQ(TransitionOptionSeconds("2.500000"), 2.5f) << name;
        // 1e300 is beyond the range of a float, yet the result must be the upper limit and not
        // infinity.
        EXPECT_EQ(TransitionOptionSeconds("1e300"), 9.9f) << name;
        EXPECT_EQ(RefuseOptionValue("TRANSITION", "0.75 "), "") << name;
        // Refused also where the locale itself writes decimals with a comma.
        EXPECT_NE(RefuseOptionValue("TRANSITION", "2,5"), "") << name;
        EXPECT_EQ(FormatSeconds(1.5f), "1.500000") << name;
        EXPECT_EQ(ParseSeconds("1.25"), 1.25) << name;
    }
}
