/*
 * Checks how a profile turns text into sections, keys and typed values, and back into text. Most
 * tests feed a short text through Load and then look at it with the getters or, through Written,
 * as the exact bytes of the file it writes. The load result tells three outcomes apart: 1 for
 * success, 0 for a file or line that cannot be read, -1 for a syntax error. Others cover setters,
 * lookups from two threads and writes that fail.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "foundation/profile/YProfile.h"
#include "foundation/profile/tests/TempFolder.h"
#include "platform/sys/tests/FileSizeLimit.h"

using vtn::foundation::test::TempFolder;
using vtn::sys::testing::ScopedFileSizeLimit;

namespace {

// Passes the length explicitly, so the text needs no terminator, and merge 0 means a load that
// replaces the whole profile.
int Load(YProfile& profile, const std::string& text, int merge = 0) {
    return profile.LoadFromBuffer(text.data(), static_cast<unsigned>(text.size()), merge);
}

// The file is read into the returned string before the folder is removed on return. EXPECT is used
// because a failing ASSERT returns without a value, which a function returning a string cannot do.
std::string Written(YProfile& profile) {
    TempFolder dir;
    EXPECT_EQ(profile.WriteFile(dir.Path("p.ini").c_str()), 1);
    return dir.Read("p.ini");
}

}  // namespace

// The kind follows from the spelling alone. A number needs digits after its point to be a real, so
// "5." stays text and "1e5" is the int 1; only a lower-case f makes a float. Lists count as pair
// or quad with exactly two or four ints, otherwise the whole text is kept.
TEST(YProfile, TypesValueTextsByTheirWrittenForm) {
    struct TypeCase {
        std::string text;
        YValueKind kind;
        std::string check;  // the value formatted back, or the text of a YV_STRING
    };
    const std::vector<TypeCase> cases = {
        {"5", YV_INT, "5"},
        {"-3", YV_INT, "-3"},
        {"+7", YV_INT, "7"},
        {"12abc", YV_INT, "12"},
        {"1e5", YV_INT, "1"},
        {"5.0", YV_DOUBLE, "5.000000"},
        {"5.0f", YV_FLOAT, "5.000000f"},
        {"5.0F", YV_DOUBLE, "5.000000"},
        {"-0.25f", YV_FLOAT, "-0.250000f"},
        {"1.5e3", YV_DOUBLE, "1500.000000"},
        {"5 // note", YV_INT, "5"},
        {"true", YV_BOOL, "true"},
        {"TRUE", YV_BOOL, "true"},
        {"false", YV_BOOL, "false"},
        {"FALSE", YV_BOOL, "false"},
        {"true x", YV_BOOL, "true"},
        {"True", YV_STRING, "True"},
        {"trueish", YV_STRING, "trueish"},
        {"(1,2)", YV_PAIR, "(1, 2)"},
        {"( 1 , 2 )", YV_PAIR, "(1, 2)"},
        {"(-1, +2)", YV_PAIR, "(-1, 2)"},
        {"(1, 2, 3, 4)", YV_QUAD, "(1, 2, 3, 4)"},
        {"(0,0,1124,768)", YV_QUAD, "(0, 0, 1124, 768)"},
        {"+", YV_STRING, "+"},
        {"abc", YV_STRING, "abc"},
        {"", YV_STRING, ""},
        {"5.", YV_STRING, "5."},
        {"(1, 2, 3)", YV_STRING, "(1, 2, 3)"},
        {"(1.5, 2)", YV_STRING, "(1.5, 2)"},
        {"(1,,2)", YV_STRING, "(1,,2)"},
        {"(1, 2", YV_STRING, "(1, 2"},
        {"(1, 2, 3, 4, 5)", YV_STRING, "(1, 2, 3, 4, 5)"},
        {"caf\xc3\xa9", YV_STRING, "caf\xc3\xa9"},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.text);
        const YValue v = YProfile::ParseValueText(c.text);
        EXPECT_EQ(v.GetKind(), c.kind);
        // A text is compared directly, because FormatValueText would put quotes around it.
        if (c.kind == YV_STRING) {
            EXPECT_EQ(std::string(v.AsText()), c.check);
        } else {
            EXPECT_EQ(YProfile::FormatValueText(v), c.check);
        }
    }
}

TEST(YProfile, FormatsValuesByKind) {
    struct FormatCase {
        YValue value;
        std::string text;
    };
    // These kinds have no constructor of their own: YValue(true) would pick the int one and format
    // as "1".
    YValue yes, pair, quad;
    yes.SetBool(true);
    pair.SetPair(3, -4);
    quad.SetQuad(1, 2, 3, 4);
    const std::vector<FormatCase> cases = {
        {yes, "true"},
        {YValue(42), "42"},
        {YValue(0.5f), "0.500000f"},
        {YValue(16777215.0), "16777215.000000"},
        {pair, "(3, -4)"},
        {quad, "(1, 2, 3, 4)"},
        {YValue("a b"), "\"a b\""},
        {YValue(), ""},
    };
    for (const FormatCase& c : cases) EXPECT_EQ(YProfile::FormatValueText(c.value), c.text);
}

// A quoted value ends at its closing quote and drops the tail, while an unquoted one runs on,
// trailing blanks and "//" included. The byte 0x7f ends a value, yet the UTF-8 bytes above it
// pass. Its literal is split so that the b is not read as a further hex digit.
TEST(YProfile, ReadsValueTextsOfKeyLines) {
    struct ValueCase {
        std::string line;
        std::string text;
    };
    const std::vector<ValueCase> cases = {
        {"key = \"a b\" tail", "a b"},
        {"key = \" a\"", ""},
        {"key = 5 // note", "5 // note"},
        {"key=plain", "plain"},
        {"  key\t=\tinner  blanks  ", "inner  blanks  "},
        {"key = caf\xc3\xa9 au lait", "caf\xc3\xa9 au lait"},
        {"key =", ""},
        {"key = a\x7f"
         "b",
         "a"},
        {"strValid[3] = 1", "1"},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.line);
        YProfile profile;
        ASSERT_EQ(Load(profile, "[S]\r\n" + c.line + "\r\n"), 1);
        // A start text that no case expects shows that an empty result was really stored by
        // GetText.
        std::string text = "unset";
        const std::string key =
            c.line.find("strValid") != std::string::npos ? "strValid[3]" : "key";
        ASSERT_TRUE(profile.GetText("S", key.c_str(), text));
        EXPECT_EQ(text, c.text);
    }
}

TEST(YProfile, LaterSectionLineEmptiesTheEarlierSection) {
    YProfile profile;
    ASSERT_EQ(Load(profile, "[A]\nx = 1\n[B]\n[A]\ny = 2\n"), 1);
    std::string text;
    EXPECT_FALSE(profile.GetText("A", "x", text));
    EXPECT_EQ(profile.GetText("A", "y"), "2");
    // Each section is written as its header, its entries and two blank lines; B keeps its header
    // although it has no entries.
    EXPECT_EQ(Written(profile), "[A]\r\ny = 2\r\n\r\n\r\n[B]\r\n\r\n\r\n");
}

TEST(YProfile, MergingLoadReplacesOnlyTheSectionsItNames) {
    YProfile profile;
    ASSERT_EQ(Load(profile, "[Info]\na = 1\nb = 2\n[Keep]\nk = 3\n"), 1);
    // Merging works by section, not by key: a and b go although the new text only gives c, while
    // Keep is not named and stays.
    ASSERT_EQ(Load(profile, "[Info]\nc = 4\n", 1), 1);
    std::string text;
    EXPECT_FALSE(profile.GetText("Info", "a", text));
    EXPECT_EQ(profile.GetText("Info", "c"), "4");
    EXPECT_EQ(profile.GetText("Keep", "k"), "3");

    ASSERT_EQ(Load(profile, "[Other]\no = 5\n", 0), 1);  // not merging: everything replaced
    EXPECT_FALSE(profile.GetText("Keep", "k", text));
}

// Loading does not fold duplicates: a lookup takes the first, but both lines are kept and written
// back in order.
TEST(YProfile, RepeatedKeysStayAndTheFirstWins) {
    YProfile profile;
    ASSERT_EQ(Load(profile, "[S]\nx = 1\nx = 2\n"), 1);
    int value = 0;
    ASSERT_TRUE(profile.GetInt("S", "x", value));
    EXPECT_EQ(value, 1);
    EXPECT_EQ(Written(profile), "[S]\r\nx = 1\r\nx = 2\r\n\r\n\r\n");
}

// A result of -1 means loading stopped at the bad line, so "after" is missing while "before" is
// still there. The cases with result 1 skip or accept the line and go on to read "after".
TEST(YProfile, SyntaxErrorsStopLoadingAndKeepWhatCameBefore) {
    struct ErrorCase {
        std::string bad;
        int result;
    };
    const std::vector<ErrorCase> cases = {
        {"1abc = 2", -1},
        {"/ not a comment", -1},
        {"=5", -1},
        {"[", -1},
        {"[9]", -1},
        {"[Name", -1},
        {"abc", 1},      // a key without "=" is dropped
        {"// note", 1},  // a comment
        {"   \t", 1},    // a blank line
        {"[A] trailing text", 1},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.bad);
        YProfile profile;
        EXPECT_EQ(Load(profile, "[A]\nbefore = 1\n" + c.bad + "\nafter = 2\n"), c.result);
        int value = 0;
        EXPECT_EQ(profile.GetInt("A", "after", value), c.result == 1);
        // The case that repeats [A] is left out, since a second header empties the section and
        // takes "before" with it.
        if (c.bad.rfind("[A]", 0) != 0) {
            EXPECT_TRUE(profile.GetInt("A", "before", value));
        }
    }
}

TEST(YProfile, LineTooLongFailsTheLoadAndEmptiesAPlainLoad) {
    YProfile profile;
    ASSERT_EQ(Load(profile, "[A]\nx = 1\n"), 1);
    // The line has 1104 characters, above the limit of 1021. The failure is 0, not the -1 of a
    // syntax error, and the earlier content is gone because a load without merging drops it even
    // when it fails.
    EXPECT_EQ(Load(profile, "[B]\ny = " + std::string(1100, 'v') + "\n"), 0);
    std::string text;
    EXPECT_FALSE(profile.GetText("A", "x", text));
}

// Keys ahead of the first header belong to a section with an empty name. It is written as "[]",
// which the loader must accept, or the written file could not be read again.
TEST(YProfile, KeysBeforeAnySectionSurviveAWriteAndARead) {
    YProfile profile;
    ASSERT_EQ(Load(profile, "top = 1\n[S]\ns = 2\n"), 1);
    const std::string written = Written(profile);
    EXPECT_EQ(written, "[]\r\ntop = 1\r\n\r\n\r\n[S]\r\ns = 2\r\n\r\n\r\n");
    YProfile again;
    ASSERT_EQ(Load(again, written), 1);
    EXPECT_EQ(again.GetText("", "top"), "1");
    EXPECT_EQ(Written(again), written);
}

// A lookup is not purely a read: asking for a key in an unknown section creates that section, and
// the next write then contains it.
TEST(YProfile, LookupInAMissingSectionAddsItEmpty) {
    YProfile profile;
    std::string text;
    EXPECT_FALSE(profile.GetText("Ghost", "k", text));
    EXPECT_EQ(Written(profile), "[Ghost]\r\n\r\n\r\n");
}

// A getter returns true when the key exists, even if its kind does not convert and the result is
// zero. So the int 2 reads as the double 0.0, and the double 1.5 as the float 0.0. Floats are cut
// toward zero as ints: 3.9 gives 3 and -3.9 gives -3.
TEST(YProfile, TypedGettersConvertThroughTheValue) {
    YProfile profile;
    ASSERT_EQ(Load(profile,
                   "[S]\nd = 2\nf1 = 3.9f\nf2 = -3.9f\nreal = 1.5\nb = true\nt = abc\n"
                   "n = 16777215.000000\n"),
              1);
    // Starting at -1 proves that the 0.0 below was written by the getter.
    double d = -1;
    ASSERT_TRUE(profile.GetDouble("S", "d", d));
    EXPECT_EQ(d, 0.0);
    ASSERT_TRUE(profile.GetDouble("S", "n", d));
    EXPECT_EQ(d, 16777215.0);
    int i = 0;
    ASSERT_TRUE(profile.GetInt("S", "f1", i));
    EXPECT_EQ(i, 3);
    ASSERT_TRUE(profile.GetInt("S", "f2", i));
    EXPECT_EQ(i, -3);
    ASSERT_TRUE(profile.GetInt("S", "b", i));
    EXPECT_EQ(i, 1);
    ASSERT_TRUE(profile.GetInt("S", "t", i));
    EXPECT_EQ(i, 0);
    float f = -1;
    ASSERT_TRUE(profile.GetFloat("S", "real", f));
    EXPECT_EQ(f, 0.0f);
    ASSERT_TRUE(profile.GetFloat("S", "f1", f));
    EXPECT_FLOAT_EQ(f, 3.9f);

    // For a missing key the typed getter leaves the caller's variable alone, so a default can be
    // set beforehand. GetValue instead answers with a false flag, not with YV_NONE.
    i = 77;
    EXPECT_FALSE(profile.GetInt("S", "missing", i));
    EXPECT_EQ(i, 77);
    const YValue missing = profile.GetValue("S", "missing");
    EXPECT_EQ(missing.GetKind(), YV_BOOL);
    EXPECT_FALSE(missing.AsBool());
}

TEST(YProfile, SettersStoreTheFormattedTextAndReplaceTheFirstEntry) {
    YProfile profile;
    EXPECT_EQ(profile.SetInt("S", "i", 3), 1);
    EXPECT_EQ(profile.SetFloat("S", "f", 0.5f), 1);
    EXPECT_EQ(profile.SetDouble("S", "d", 2.0), 1);
    EXPECT_EQ(profile.SetValue("S", "s", YValue("a b")), 1);
    // A value of kind YV_NONE is refused with 0 and adds no entry.
    EXPECT_EQ(profile.SetValue("S", "none", YValue()), 0);
    profile.SetText("S", "t", "raw text");
    // Replacing keeps the entry's place, so "i" still comes first in the written text.
    profile.SetString("S", "i", "9");
    // The setter stores the quotes as part of the text; they are dropped only when a file is
    // loaded, as the next test shows for "name".
    EXPECT_EQ(profile.GetText("S", "s"), "\"a b\"");
    std::string text;
    EXPECT_FALSE(profile.GetText("S", "none", text));
    EXPECT_EQ(Written(profile),
              "[S]\r\ni = 9\r\nf = 0.500000f\r\nd = 2.000000\r\ns = \"a b\"\r\nt = raw text\r\n"
              "\r\n\r\n");
}

TEST(YProfile, WrittenProfileReadsBackWithItsOrderKindsAndText) {
    YProfile profile;
    ASSERT_EQ(Load(profile,
                   "// skin layout\n[Zeta]\nz = 1\na = 2\n\n[Alpha]\nrect = (0, 0, 10, 20)\n"
                   "size = (64, 48)\n"),
              1);
    // The literal is split because the e after \x9f would otherwise be taken as another hex digit.
    profile.SetValue("Alpha", "name",
                     YValue("Gr\xc3\xbc\xc3\x9f"
                            "e aus K\xc3\xb6ln"));
    profile.SetFloat("Alpha", "speed", 1.25f);
    profile.SetDouble("Alpha", "color", 255.0);
    YValue yes;
    yes.SetBool(true);
    profile.SetValue("Alpha", "on", yes);

    TempFolder dir;
    const std::string path = dir.Path("round.ini");
    ASSERT_EQ(profile.WriteFile(path.c_str()), 1);
    YProfile back;
    ASSERT_EQ(back.LoadFromFile(path.c_str(), 0), 1);
    EXPECT_EQ(back.GetValue("Alpha", "rect").AsQuad(), (std::array<int, 4>{0, 0, 10, 20}));
    EXPECT_EQ(back.GetValue("Alpha", "size").AsPair(), std::make_pair(64, 48));
    EXPECT_STREQ(back.GetValue("Alpha", "name").AsText(),
                 "Gr\xc3\xbc\xc3\x9f"
                 "e aus K\xc3\xb6ln");
    EXPECT_EQ(back.GetValue("Alpha", "speed").GetKind(), YV_FLOAT);
    EXPECT_FLOAT_EQ(back.GetValue("Alpha", "speed").AsFloat(), 1.25f);
    EXPECT_EQ(back.GetValue("Alpha", "color").AsDouble(), 255.0);
    EXPECT_TRUE(back.GetValue("Alpha", "on").AsBool());
    EXPECT_EQ(back.GetValue("Zeta", "z").AsInt(), 1);

    // Sections in name order, entries in their order; a second write is byte for byte the same
    // apart from the quotes the first read dropped.
    const std::string once = dir.Read("round.ini");
    // Alpha comes first although Zeta was loaded first, but within Zeta the key z stays ahead of
    // a.
    EXPECT_LT(once.find("[Alpha]"), once.find("[Zeta]"));
    EXPECT_LT(once.find("z = 1"), once.find("a = 2"));
    // This write has the name without quotes. Reading and writing it once more must change
    // nothing, so the form is stable from here on.
    ASSERT_EQ(back.WriteFile(path.c_str()), 1);
    YProfile third;
    ASSERT_EQ(third.LoadFromFile(path.c_str(), 0), 1);
    EXPECT_EQ(Written(third), dir.Read("round.ini"));
}

TEST(YProfile, MissingFileFailsTheLoad) {
    TempFolder dir;
    YProfile profile;
    EXPECT_EQ(profile.LoadFromFile(dir.Path("none.ini").c_str(), 0), 0);
    // The parent folder does not exist, and a write does not create it.
    EXPECT_EQ(profile.WriteFile(dir.Path("no/folder.ini").c_str()), 0);
}

// Both threads also ask for a section that was never loaded. Since a lookup can add a missing
// section, such calls may change the shared profile and must not disturb the other thread. The
// text 2.5f is expected as 2 because AsInt truncates.
TEST(YProfile, ThreadsMayReadAtTheSameTime) {
    YProfile profile;
    ASSERT_EQ(Load(profile, "[S]\na = 1\nb = 2.5f\n"), 1);
    auto reader = [&profile](const char* key, int expected) {
        for (int i = 0; i < 2000; ++i) {
            if (profile.GetValue("S", key).AsInt() != expected) ADD_FAILURE();
            profile.GetValue("Elsewhere", key);
        }
    };
    std::thread one(reader, "a", 1);
    std::thread two(reader, "b", 2);
    one.join();
    two.join();
}

TEST(YProfile, AWriteThatCannotFinishKeepsTheOldFileAndFails) {
    TempFolder dir;
    const std::string old = "[Info]\r\nHighMode = 1\r\n";
    dir.Write("config.ini", old);
    YProfile profile;
    // The value alone takes 4000 bytes, so the write cannot fit within the limit of 1024 set
    // below.
    profile.SetValue("Info", "Text", YValue(std::string(4000, 'x').c_str()));
    ScopedFileSizeLimit limit(1024);
    EXPECT_EQ(profile.WriteFile(dir.Path("config.ini").c_str()), 0);
    // Lifted before the check, so that the limit covers just the write under test.
    limit.Lift();
    EXPECT_EQ(dir.Read("config.ini"), old);
}
