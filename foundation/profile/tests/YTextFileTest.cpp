/*
 * Checks how a text file is split into lines, kept and written back. Splitting is tested on memory
 * blocks through ParseBuffer and on real files through ReadFile, with the stored endings compared
 * exactly. The failure tests separate two outcomes: a file that cannot be opened leaves the old
 * lines alone, while a line that is too long leaves the lines read before it. Failed writes must
 * leave the file on disk as it was.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "foundation/profile/YTextFile.h"
#include "foundation/profile/tests/TempFolder.h"
#include "platform/sys/tests/FileSizeLimit.h"

using vtn::foundation::test::TempFolder;
using vtn::sys::testing::ScopedFileSizeLimit;

namespace {

// Copies the lines out through the public getters, so that a test can compare the whole list at
// once.
std::vector<std::string> Lines(const YTextFile& file) {
    std::vector<std::string> lines;
    for (int i = 0; i < file.GetLineCount(); ++i) lines.push_back(file.GetLine(i));
    return lines;
}

struct SplitCase {
    std::string input;
    std::vector<std::string> lines;
};

}  // namespace

// A line end closes a line and does not open another, so "a\n" gives one line, while a last line
// without an end still counts and gets CR LF. The input with a NUL is built with its length, 5,
// since a plain literal would stop at the NUL; its first line loses the ending along with the b.
TEST(YTextFile, SplitsIntoLinesEachEndingWithCrLf) {
    const std::vector<SplitCase> cases = {
        {"a\nb", {"a\r\n", "b\r\n"}},
        {"a\r\nb\r\n", {"a\r\n", "b\r\n"}},
        {"a\n", {"a\r\n"}},
        {"a\n\nb\n", {"a\r\n", "\r\n", "b\r\n"}},
        {"\n", {"\r\n"}},
        {"", {}},
        {"x\r", {"x\r\n"}},
        {std::string("a\0b\nc", 5), {"a", "c\r\n"}},  // a NUL cuts the stored text
        {"caf\xc3\xa9\n", {"caf\xc3\xa9\r\n"}},
    };
    for (const SplitCase& c : cases) {
        YTextFile file;
        ASSERT_EQ(file.ParseBuffer(c.input.data(), static_cast<unsigned>(c.input.size())), 1);
        EXPECT_EQ(Lines(file), c.lines) << testing::PrintToString(c.input);
    }
}

// A CR directly before the LF belongs to the ending and is not counted, so 1021 characters plus CR
// pass. Followed by z, the same CR is an ordinary character and the line has 1023.
TEST(YTextFile, LineLimitIs1021CharactersBeforeTheEnding) {
    struct LimitCase {
        std::string line;
        int result;
    };
    const std::string longest(1021, 'x');
    const std::vector<LimitCase> cases = {
        {longest, 1},
        {longest + "\r", 1},
        {longest + "y", 0},
        {longest + "\rz", 0},
    };
    for (const LimitCase& c : cases) {
        YTextFile file;
        const std::string input = "first\n" + c.line + "\nlast\n";
        EXPECT_EQ(file.ParseBuffer(input.data(), static_cast<unsigned>(input.size())), c.result)
            << c.line.size();
        if (c.result == 0) {
            // Parsing stops at the long line: "first" stays and "last" is never reached.
            EXPECT_EQ(Lines(file), std::vector<std::string>{"first\r\n"});
        } else {
            EXPECT_EQ(file.GetLineCount(), 3);
            EXPECT_EQ(file.GetLine(1), longest + "\r\n");
        }
    }
    // Also without a final line end.
    YTextFile file;
    EXPECT_EQ(file.ParseBuffer(longest.data(), 1021), 1);
    const std::string tooLong(1022, 'x');
    EXPECT_EQ(file.ParseBuffer(tooLong.data(), 1022), 0);
    EXPECT_EQ(file.GetLineCount(), 0);
}

TEST(YTextFile, GetLineOutsideTheListIsEmpty) {
    YTextFile file;
    file.AddLine("a");
    EXPECT_EQ(file.GetLine(0), "a");
    EXPECT_EQ(file.GetLine(1), "");
    EXPECT_EQ(file.GetLine(-1), "");
    file.Clear();
    EXPECT_EQ(file.GetLineCount(), 0);
}

// The ending is added only where it is missing: "x" gains one, "read" does not get a second, and
// the empty line becomes a blank line.
TEST(YTextFile, WritesEveryLineWithExactlyOneCrLf) {
    TempFolder dir;
    YTextFile file;
    file.AddLine("x");
    file.AddLine("read\r\n");
    file.AddLine("");
    ASSERT_EQ(file.WriteFile(dir.Path("out.txt").c_str()), 1);
    EXPECT_EQ(dir.Read("out.txt"), "x\r\nread\r\n\r\n");
}

// The bytes match because the input already ends each line with CR LF; a file with bare LF would
// come back with CR LF.
TEST(YTextFile, ReadAndWrittenBackFileIsUnchanged) {
    TempFolder dir;
    const std::string text = "one\r\ntwo\r\n\r\nthree \xe2\x82\xac\r\n";
    dir.Write("in.txt", text);
    YTextFile file;
    ASSERT_EQ(file.ReadFile(dir.Path("in.txt").c_str()), 1);
    EXPECT_EQ(file.GetLineCount(), 4);
    ASSERT_EQ(file.WriteFile(dir.Path("in.txt").c_str()), 1);
    EXPECT_EQ(dir.Read("in.txt"), text);
}

TEST(YTextFile, ReadsFileLikeTextModeSplitting) {
    TempFolder dir;
    dir.Write("mixed.txt", "a\nb\r\nc\r\r\nd");
    YTextFile file;
    ASSERT_EQ(file.ReadFile(dir.Path("mixed.txt").c_str()), 1);
    // Both CRs before the LF after c are dropped, not just one.
    EXPECT_EQ(Lines(file), (std::vector<std::string>{"a\r\n", "b\r\n", "c\r\n", "d\r\n"}));
}

// Reading must not ask for write access, or opening this file would fail.
TEST(YTextFile, ReadsAReadOnlyFile) {
    TempFolder dir;
    dir.Write("ro.txt", "line\n");
    std::filesystem::permissions(dir.Path("ro.txt"), std::filesystem::perms::owner_read);
    YTextFile file;
    EXPECT_EQ(file.ReadFile(dir.Path("ro.txt").c_str()), 1);
    EXPECT_EQ(file.GetLine(0), "line\r\n");
}

TEST(YTextFile, MissingFileOrFolderFailsAndKeepsTheLines) {
    TempFolder dir;
    YTextFile file;
    file.AddLine("kept");
    EXPECT_EQ(file.ReadFile(dir.Path("missing.txt").c_str()), 0);
    EXPECT_EQ(file.ReadFile(nullptr), 0);
    // An empty name makes Path return the folder itself.
    EXPECT_EQ(file.ReadFile(dir.Path("").c_str()), 0);  // a folder
    EXPECT_EQ(Lines(file), std::vector<std::string>{"kept"});
    EXPECT_EQ(file.WriteFile(dir.Path("no/such/folder.txt").c_str()), 0);
}

// Unlike a file that cannot be opened, this one has already replaced the lines when the failure is
// met.
TEST(YTextFile, LineTooLongInAFileFailsWithEarlierLinesKept) {
    TempFolder dir;
    dir.Write("long.txt", "ok\r\n" + std::string(1022, 'z') + "\r\n");
    YTextFile file;
    EXPECT_EQ(file.ReadFile(dir.Path("long.txt").c_str()), 0);
    EXPECT_EQ(Lines(file), std::vector<std::string>{"ok\r\n"});
}

TEST(YTextFile, AWriteThatCannotFinishKeepsTheOldFile) {
    TempFolder dir;
    dir.Write("directory.dat", "C:/music\r\n");
    YTextFile file;
    // One line of the greatest length makes 1023 bytes with its ending, about twice the limit
    // below.
    file.AddLine(std::string(YTextFile::kMaxLineLength, 'x'));
    // The disk fills up halfway through: nothing of the old file may be lost.
    ScopedFileSizeLimit limit(512);
    EXPECT_EQ(file.WriteFile(dir.Path("directory.dat").c_str()), 0);
    limit.Lift();
    EXPECT_EQ(dir.Read("directory.dat"), "C:/music\r\n");
}

// A file larger than any the program keeps is refused unread, whatever its lines; each refusal
// says why, so the user can be told.
TEST(YTextFile, AFileThatCannotBeReadSaysWhyAndAHugeOneIsRefusedUnread) {
    TempFolder dir;
    // At 9 bytes a line the loop ends at 16777224 bytes, 8 above the limit, and the lines are
    // short, so only the size can be the reason for the refusal.
    std::string shortLines;
    while (shortLines.size() <= YTextFile::kMaxFileBytes) shortLines += "Preset1\r\n";
    dir.Write("huge.dat", shortLines);
    // The CR LF put in front brings the file to exactly kMaxFileBytes, as a blank line followed by
    // one that is far too long.
    dir.Write("limit.dat", std::string(YTextFile::kMaxFileBytes - 2, 'x').insert(0, "\r\n"));
    dir.Write("long.dat", std::string(YTextFile::kMaxLineLength + 1, 'x'));
    ::mkfifo(dir.Path("fifo.dat").c_str(), 0600);
    const struct Case {
        const char* name;
        const char* why;  // empty when read
    } cases[] = {
        {"huge.dat", "too large (more than 16 MB)"},
        {"missing.dat", "open: No such file or directory"},
        {"fifo.dat", "not a regular file"},
        {"long.dat", "a line is longer than 1021 characters"},
    };
    // Opening a FIFO for reading normally waits for a writer, and there is none here, so ReadFile
    // must refuse it without waiting or the test would hang.
    for (const Case& c : cases) {
        YTextFile file;
        file.AddLine("kept");
        EXPECT_EQ(file.ReadFile(dir.Path(c.name).c_str()), 0) << c.name;
        EXPECT_EQ(file.ReadError(), c.why) << c.name;
    }
    // Exactly at the limit the size is no refusal: the line is what is too long there.
    YTextFile atLimit;
    EXPECT_EQ(atLimit.ReadFile(dir.Path("limit.dat").c_str()), 0);
    EXPECT_EQ(atLimit.ReadError(), "a line is longer than 1021 characters");
    YTextFile read;
    dir.Write("fine.dat", "a\r\nb\r\n");
    ASSERT_EQ(read.ReadFile(dir.Path("fine.dat").c_str()), 1);
    EXPECT_EQ(read.ReadError(), "");
}
