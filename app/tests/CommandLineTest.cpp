/*
 * Checks how a text of quoted paths is cut into single paths. In these cases a path ends only
 * where a known extension is directly followed by a quote, so spaces inside a path do no harm. The
 * position of that end and the case-blind extension tests are also checked on their own.
 */
#include <gtest/gtest.h>

#include "app/CommandLine.h"

using namespace vtn::app;
using Paths = std::vector<std::string>;

// An unknown extension does not stop the search: after a.txt it runs on to b.PS, giving one path
// with the inner quotes still in it.
TEST(CommandLine, SplitsQuotedPathsAtTheirExtensions) {
    struct Case {
        const char* text;
        Paths paths;
    } cases[] = {
        {"\"/p/a.PS\" \"/p/b.PS\"", {"/p/a.PS", "/p/b.PS"}},
        // The earliest extension ends the first path, whatever its priority.
        {"\"/m/song.MP3\" \"/p/x.PS2\"", {"/m/song.MP3", "/p/x.PS2"}},
        {"\"/p/low.ps2\"", {"/p/low.ps2"}},
        {"\"/p/List.PSL\"", {"/p/List.PSL"}},
        {"\"/home/u/My Presets/a.PS2\"", {"/home/u/My Presets/a.PS2"}},
        // Case is kept as given.
        {"\"/Home/Mixed.Ps\"", {"/Home/Mixed.Ps"}},
        // Unknown types mark no end: the text names no path.
        {"\"/p/readme.txt\"", {}},
        {"\"/p/a.txt\" \"/p/b.PS\"", {"/p/a.txt\" \"/p/b.PS"}},
        {"", {}},
        {"/p/unquoted.PS", {}},
        // ".PS" inside a name ends nothing unless a quote follows.
        {"\"/p/x.PSx.WAV\"", {"/p/x.PSx.WAV"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.text), c.paths) << c.text;
}

// The index counts the opening quote as 0, so in "a.PS2" the final 2 is at 5; -1 means no end was
// found.
TEST(CommandLine, PathEndIsTheLastCharacterOfTheExtension) {
    EXPECT_EQ(FindQuotedPathEnd("\"a.PS2\""), 5);
    EXPECT_EQ(FindQuotedPathEnd("\"a.PS\""), 4);
    EXPECT_EQ(FindQuotedPathEnd("\"a.mp3\" \"b.PS2\""), 5);
    EXPECT_EQ(FindQuotedPathEnd("\"a.doc\""), -1);
}

TEST(CommandLine, ExtensionsCompareIgnoringCase) {
    EXPECT_EQ(UpperExtension("/p/a.ps2"), "PS2");
    EXPECT_EQ(UpperExtension("/p.d/noext"), "");
    EXPECT_TRUE(IsPresetListPath("/p/a.psl"));
    EXPECT_TRUE(IsPresetFilePath("/p/a.Ps"));
    EXPECT_FALSE(IsPresetFilePath("/p/a.PSL"));
    EXPECT_FALSE(IsPresetListPath("/p/a.mp3"));
}

TEST(CommandLine, ALongHandOverGivesEveryPathInOrder) {
    std::string text;
    Paths expected;
    // Every third path ends in .PS2 and the others in .ps, so ends of both lengths and cases mix.
    for (int i = 0; i < 8000; ++i) {
        const std::string path =
            "/p/folder " + std::to_string(i) + (i % 3 == 0 ? "/a.PS2" : "/b.ps");
        text += (i == 0 ? "\"" : " \"") + path + "\"";
        expected.push_back(path);
    }
    EXPECT_EQ(SplitCommandLine(text), expected);
}
