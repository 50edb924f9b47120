/*
 * Checks the conversion of durations between text and seconds, and the reading and writing of M3U
 * play lists. The file tests write exact bytes into a temporary folder of their own, run the
 * reader or writer on them and compare the entries, the result code and, for failures, the reason.
 * The reader's three results are told apart throughout: Read for a list, even one without songs,
 * NotAList for content that is none, and Unreadable for a file that could not be taken in at all.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "panels/PlayListFile.h"
#include "panels/tests/PlayerTestSupport.h"
#include "platform/sys/tests/FileSizeLimit.h"

using namespace vtn::panels;

namespace {
using playertest::TempFolder;

// Binary mode keeps the line endings as the test wrote them. The stream is a temporary, so the
// file is closed when the statement ends and can be read at once.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}
// A file that cannot be opened gives an empty string, not an error.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
}  // namespace

// Counting from the end makes the last number seconds, the one before it minutes and the next
// hours: 1:02:03 is 3600 + 120 + 3 = 3723. Without a colon the number is seconds, and empty text
// is 0. In "1:2x:3" the middle part counts as 2, so the stray letter costs nothing.
TEST(DurationText, SecondsAreReadFromTheEndOfTheText) {
    const struct {
        const char* text;
        int seconds;
    } cases[] = {{"3:45", 225}, {" 3:45", 225}, {"1:02:03", 3723}, {" 1:02:03", 3723},
                 {"0:30", 30},  {"", 0},        {"12", 12},        {"1:2x:3", 3723}};
    for (const auto& c : cases) EXPECT_EQ(DurationTextSeconds(c.text), c.seconds) << c.text;
}

// The module form fills the first number up to two places with a blank, whether it is minutes or
// hours: 225 gives " 3:45" and 3723 gives " 1:02:03". 754 is 12 minutes 34 and has no room for
// one. Numbers after the first always have two digits.
TEST(DurationText, ModuleFormPadsTheFirstNumberAndMidiFormDoesNot) {
    EXPECT_EQ(ModuleDurationText(225), " 3:45");
    EXPECT_EQ(MidiDurationText(225), "3:45");
    EXPECT_EQ(ModuleDurationText(3723), " 1:02:03");
    EXPECT_EQ(MidiDurationText(3723), "1:02:03");
    EXPECT_EQ(ModuleDurationText(754), "12:34");
    EXPECT_EQ(MidiDurationText(0), "0:00");
}

TEST(PlayListFile, EntriesAreWrittenAsInfoAndPathLines) {
    const std::vector<PlayListEntry> entries = {
        {"Song", "3:45", "C:\\Music\\Song.mp3", ""},
        {"Long", "1:02:03", "/music/long.ogg", ""},
        {"Short", "0:30", "/music/short.wav", ""},
        {"Linked", "1:00", "/music/linked.wav", "preset group"},
        // Still being measured: no seconds to write, so the path alone.
        {"Later", "", "/music/later.mp3", ""},
    };
    // "Linked" is missing from the expected text: an entry whose fourth field is set is not
    // written. The others keep their order, and every line ends in CR LF, the header and the last
    // path included.
    EXPECT_EQ(PlayListText(entries),
              "#EXTM3U\r\n#EXTINF:225,Song\r\nC:\\Music\\Song.mp3\r\n"
              "#EXTINF:3723,Long\r\n/music/long.ogg\r\n#EXTINF:30,Short\r\n/music/short.wav\r\n"
              "/music/later.mp3\r\n");
}

TEST(PlayListFile, RoundTripKeepsTitlesDurationsAndPaths) {
    TempFolder folder;
    // The second title has commas of its own, so only the first comma after the seconds may divide
    // the line. The third entry has its fourth field set and is lost on the way, which is why two
    // come back.
    const std::vector<PlayListEntry> written = {
        {"Song", "3:45", "/music/Song.mp3", ""},
        {"A, B, and C", "1:02:03", "/music/abc.ogg", ""},
        {"Linked", "1:00", "/music/linked.wav", "group"},
    };
    std::string error;
    ASSERT_TRUE(WritePlayListFile(folder.File("list.m3u"), written, &error)) << error;
    std::vector<PlayListEntry> read;
    ASSERT_EQ(ReadPlayListFile(folder.File("list.m3u"), read), PlayListRead::Read);
    // A shorter result has to end the test here, as the lines below index into it.
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].title, "Song");
    // The duration went through the file as 225 seconds and comes back without the leading blank
    // of the module form.
    EXPECT_EQ(read[0].duration, "3:45");
    EXPECT_EQ(read[0].path, "/music/Song.mp3");
    EXPECT_EQ(read[1].title, "A, B, and C");
    EXPECT_EQ(read[1].duration, "1:02:03");
    EXPECT_TRUE(read[1].songKey.empty());
}

// Entries as "title=duration"; a song named by its path alone has the file name as its title
// and an empty duration, for the player to measure.
TEST(PlayListFile, PathLinesWithOrWithoutInfoLinesAreSongs) {
    TempFolder folder;
    // Longer than the reader takes for one line. Used in an info line it costs only the title and
    // duration; used in a path it costs the song, and the info line before it must not pass to the
    // next path.
    const std::string longLine(1500, 'x');
    const struct {
        const char* name;
        // A std::string and not a plain pointer, because one case holds zero bytes and is built
        // with its length given.
        std::string text;
        // The header decides for a list without songs: alone it makes the file Read with no
        // entries, while blank and # lines without it are NotAList.
        PlayListRead result;
        std::vector<std::string> entries;
    } cases[] = {
        {"info and path pairs", "#EXTM3U\r\n#EXTINF:1,a\r\n/a\r\n", PlayListRead::Read, {"a=0:01"}},
        {"header only", "#EXTM3U\r\n", PlayListRead::Read, {}},
        {"plain paths after the header",
         "#EXTM3U\r\n/music/a.mp3\r\n/music/b c.ogg\r\n",
         PlayListRead::Read,
         {"a=", "b c="}},
        {"plain paths without a header",
         "/music/a.mp3\n\n/music/b.wav\n",
         PlayListRead::Read,
         {"a=", "b="}},
        {"info lines only for some paths",
         "#EXTM3U\r\n/music/a.mp3\r\n#EXTINF:2,b\r\n/b\r\n/music/c.wav\r\n",
         PlayListRead::Read,
         {"a=", "b=0:02", "c="}},
        {"info pairs without a header", "#EXTINF:1,a\r\n/a\r\n", PlayListRead::Read, {"a=0:01"}},
        {"other # lines are passed over",
         "#EXTM3U\r\n#PLAYLIST:mine\r\n#EXTINF:1,a\r\n/a\r\n# a comment\r\n/b.mp3\r\n",
         PlayListRead::Read,
         {"a=0:01", "b="}},
        {"empty file", "", PlayListRead::NotAList, {}},
        {"only blank and # lines", "\r\n# nothing\r\n\r\n", PlayListRead::NotAList, {}},
        {"not text",
         std::string("\xFF\xFB\x90\x00\x01\x02\n\x00ID3\x03", 12),
         PlayListRead::NotAList,
         {}},
        {"over-long info line: its path is still a song",
         "#EXTM3U\r\n#EXTINF:1," + longLine + "\r\n/a.wav\r\n#EXTINF:2,b\r\n/b\r\n",
         PlayListRead::Read,
         {"a=", "b=0:02"}},
        {"over-long path skipped",
         "#EXTM3U\r\n#EXTINF:1,a\r\n/" + longLine + "\r\n#EXTINF:2,b\r\n/b\r\n",
         PlayListRead::Read,
         {"b=0:02"}},
        {"info line without a path line is skipped",
         "#EXTM3U\r\n#EXTINF:1,a\r\n/a\r\n#EXTINF:2,b\r\n",
         PlayListRead::Read,
         {"a=0:01"}},
        {"plain LF endings", "#EXTM3U\n#EXTINF:1,a\n/a\n", PlayListRead::Read, {"a=0:01"}},
        // A damaged info line loses its own title and duration only.
        {"info line without a colon",
         "#EXTM3U\r\n#EXTINF:1,a\r\n/a\r\n#EXTINF2,b\r\n/b.wav\r\n#EXTINF:3,c\r\n/c\r\n",
         PlayListRead::Read,
         {"a=0:01", "b=", "c=0:03"}},
        {"info line without a comma",
         "#EXTM3U\r\n#EXTINF:1\r\n/a.wav\r\n#EXTINF:3,c\r\n/c\r\n",
         PlayListRead::Read,
         {"a=", "c=0:03"}},
        {"binary junk in place of an info line",
         "#EXTM3U\r\n#EXTINF:1,a\r\n/a\r\n\x01\xFF\x7F,:\r\n/b.wav\r\n#EXTINF:3,c\r\n/c\r\n",
         PlayListRead::Read,
         {"a=0:01", "b=", "c=0:03"}},
        {"info line whose path line went",
         "#EXTM3U\r\n#EXTINF:1,a\r\n#EXTINF:3,c\r\n/c\r\n",
         PlayListRead::Read,
         {"c=0:03"}},
    };
    for (const auto& c : cases) {
        WriteText(folder.File("case.m3u"), c.text);
        std::vector<PlayListEntry> read;
        EXPECT_EQ(ReadPlayListFile(folder.File("case.m3u"), read), c.result) << c.name;
        std::vector<std::string> entries;
        // One string per entry lets a single comparison cover the number, order, titles and
        // durations, and a failure prints both lists.
        for (const auto& e : read) entries.push_back(e.title + "=" + e.duration);
        EXPECT_EQ(entries, c.entries) << c.name;
    }
    std::vector<PlayListEntry> none;
    // A missing file is told apart from one whose content is no list.
    EXPECT_EQ(ReadPlayListFile(folder.File("absent.m3u"), none), PlayListRead::Unreadable);
}

// A UTF-8 byte-order mark, as many Windows and web tools write at a list's start, costs neither
// the header nor the first song.
TEST(PlayListFile, AByteOrderMarkAtTheStartIsReadAsNoMark) {
    TempFolder folder;
    // These three bytes are the mark in UTF-8.
    const std::string mark = "\xEF\xBB\xBF";
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> entries;  // title=duration@path
    } cases[] = {
        {"before the header", mark + "#EXTM3U\r\n#EXTINF:1,a\r\n/m/a.mp3\r\n", {"a=0:01@/m/a.mp3"}},
        {"before a bare path", mark + "/m/a.mp3\n/m/b.wav\n", {"a=@/m/a.mp3", "b=@/m/b.wav"}},
        {"before an info line", mark + "#EXTINF:2,a\n/m/a.mp3\n", {"a=0:02@/m/a.mp3"}},
        {"alone", mark, {}},
    };
    for (const auto& c : cases) {
        WriteText(folder.File("case.m3u"), c.text);
        std::vector<PlayListEntry> read;
        const PlayListRead result = ReadPlayListFile(folder.File("case.m3u"), read);
        // The result can be derived from the entries only because no case here is a header without
        // songs, which would be Read and empty.
        EXPECT_EQ(result, c.entries.empty() ? PlayListRead::NotAList : PlayListRead::Read)
            << c.name;
        std::vector<std::string> entries;
        // The path is compared too because a title is cut from the file name: a mark left before
        // "/m/a.mp3" would still give the title "a" and show only in the path.
        for (const auto& e : read) entries.push_back(e.title + "=" + e.duration + "@" + e.path);
        EXPECT_EQ(entries, c.entries) << c.name;
    }
}

TEST(PlayListFile, RelativePathsResolveAgainstTheListsFolder) {
    TempFolder folder;
    ::mkdir(folder.File("songs").c_str(), 0755);
    // Four bytes are no playable song, but the test compares paths only, so they will do.
    WriteText(folder.File("songs/a.wav"), "RIFF");
    WriteText(folder.File("list.m3u"),
              "#EXTM3U\r\n#EXTINF:5,a\r\nsongs/a.wav\r\n#EXTINF:6,gone\r\nsongs/gone.wav\r\n"
              "songs/a.wav\r\n");
    std::vector<PlayListEntry> read;
    ASSERT_EQ(ReadPlayListFile(folder.File("list.m3u"), read), PlayListRead::Read);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].path, folder.File("songs/a.wav"));
    // Taken beside the list too, without a look at the disk: it is passed over when played.
    EXPECT_EQ(read[1].path, folder.File("songs/gone.wav"));
    // The last line has no info line before it and is resolved in the same way.
    EXPECT_EQ(read[2].path, folder.File("songs/a.wav"));
}

// Blanks an editor left around a path cost no song: a name that really has them is taken as
// written, any other without them, whether or not it is there.
TEST(PlayListFile, BlanksAroundAPathAreTakenOffUnlessTheNameHasThem) {
    TempFolder folder;
    ::mkdir(folder.File("songs").c_str(), 0755);
    WriteText(folder.File("songs/a.wav"), "RIFF");
    // Both names exist, with and without the trailing blank, so the case for "songs/b.wav " shows
    // that the exact name is preferred to the trimmed one.
    WriteText(folder.File("songs/b.wav "), "RIFF");
    WriteText(folder.File("songs/b.wav"), "RIFF");
    const struct {
        const char* name;
        std::string line;
        std::string path;  // none: no song
    } cases[] = {
        {"blanks before a full path", "  " + folder.File("songs/a.wav"),
         folder.File("songs/a.wav")},
        {"blanks after a full path", folder.File("songs/a.wav") + " \t",
         folder.File("songs/a.wav")},
        {"blanks around a relative path", "\t songs/a.wav  ", folder.File("songs/a.wav")},
        {"a name that has its blank", "songs/b.wav ", folder.File("songs/b.wav ")},
        {"a missing song", " songs/gone.wav ", folder.File("songs/gone.wav")},
        {"blanks alone", " \t ", ""},
    };
    for (const auto& c : cases) {
        WriteText(folder.File("case.m3u"), "#EXTM3U\r\n#EXTINF:5,s\r\n" + c.line + "\r\n");
        std::vector<PlayListEntry> read;
        // A line of blanks alone still gives Read, because the header has already made the file a
        // list; it just adds no entry.
        EXPECT_EQ(ReadPlayListFile(folder.File("case.m3u"), read), PlayListRead::Read) << c.name;
        if (c.path.empty()) {
            EXPECT_TRUE(read.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(read.size(), 1u) << c.name;
        EXPECT_EQ(read[0].path, c.path) << c.name;
    }
}

TEST(PlayListFile, AFileLargerThanAnyListIsRefusedUnreadWithItsReason) {
    TempFolder folder;
    const std::string path = folder.File("huge.m3u");
    WriteText(path, "#EXTM3U\r\n#EXTINF:5,a\r\n/songs/a.wav\r\n");
    // One byte over the limit is enough. The file still begins with a valid song, so the empty
    // result below shows that it was turned away as a whole and not read up to the limit.
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(kPlayListMaxBytes) + 1), 0);  // sparse
    std::vector<PlayListEntry> read;
    std::string why;
    EXPECT_EQ(ReadPlayListFile(path, read, &why), PlayListRead::Unreadable);
    EXPECT_TRUE(read.empty());
    EXPECT_EQ(why, "too large (more than 64 MB)");
    // The same string is passed again, so the new reason has to replace the one about the size.
    EXPECT_EQ(ReadPlayListFile(folder.File("absent.m3u"), read, &why), PlayListRead::Unreadable);
    EXPECT_EQ(why, "open: No such file or directory");
}

TEST(PlayListFile, FailedWriteKeepsTheOldFileAndSaysWhy) {
    TempFolder folder;
    const std::string path = folder.File("playlist.dat");
    const std::string old = "#EXTM3U\r\n#EXTINF:1,old\r\n/old\r\n";
    // Written before the limit is set, since these 30 bytes would not fit under it either.
    WriteText(path, old);
    // A file-size limit makes the write fail part way, as a full disk would.
    vtn::sys::testing::ScopedFileSizeLimit limit(16);
    std::string error;
    // The 9 bytes of the header fit within 16, the info line after it does not. The result is kept
    // in a variable so that the limit can be lifted before the checks, which may write output of
    // their own.
    const bool written =
        WritePlayListFile(path, {{"a much longer title", "0:01", "/new/path", ""}}, &error);
    limit.Lift();
    EXPECT_FALSE(written);
    EXPECT_FALSE(error.empty());
    // The old list must be there byte for byte, so a writer may not empty or overwrite the file
    // before the new text is complete.
    EXPECT_EQ(ReadText(path), old);
    // The writer does not make missing folders; it fails, even with no entries to write.
    EXPECT_FALSE(WritePlayListFile(folder.File("no/such/folder/list.m3u"), {}, &error));
}
