// The player's list as files, with no window: playlist.dat written with its rule for a file that
// could not be read at the start, the rows the close saves, and what the start says of such a
// file. No sound module is loaded: songs are named by lengths or are MIDI files.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "panels/UserPlayList.h"

using namespace vtn::panels;
namespace fs = std::filesystem;

namespace {

class UserPlayList : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "vtn_userlist_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
    std::string PathOf(const std::string& name) const { return m_folder + "/" + name; }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void Put(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    void Clear() {
        for (const auto& entry : fs::directory_iterator(m_folder)) fs::remove_all(entry.path());
    }

    std::string m_folder;
};

PlayListEntry Song(const std::string& title) {
    return {title, "0:01", "/songs/" + title + ".wav", ""};
}

std::vector<PlayListEntry> Songs(const std::vector<std::string>& titles) {
    std::vector<PlayListEntry> out;
    for (const std::string& t : titles) out.push_back(Song(t));
    return out;
}

std::vector<std::string> Titles(const std::vector<PlayListEntry>& entries) {
    std::vector<std::string> out;
    for (const PlayListEntry& e : entries) out.push_back(e.title);
    return out;
}

template <class T>
std::future<T> Ready(T value) {
    std::promise<T> promise;
    promise.set_value(std::move(value));
    return promise.get_future();
}

}  // namespace

// playlist.dat is written as the list stands; one the start could not take is left while the
// list is empty, else kept aside at the first free .bak name (never over one kept before), and a
// folder there is never moved.
TEST_F(UserPlayList, TheWriteKeepsAnUnreadFileAsideAtAFreeNameAndNeverLosesOne) {
    const std::string junk = "junk that is no list";
    enum There { kNothing, kJunk, kFolder };
    const struct {
        const char* name;
        There there;
        std::vector<std::string> keptBefore;  // .bak names there already
        bool keepAside;
        std::vector<std::string> list;
        bool written;        // false: the save failed
        std::string keptAs;  // where the junk is after; empty: not moved
        bool movedAside;
    } cases[] = {
        {"a list read at start", kJunk, {}, false, {"a"}, true, "", false},
        {"a list read at start, emptied", kJunk, {}, false, {}, true, "", false},
        {"unread, the list empty", kJunk, {}, true, {}, true, "", false},
        {"unread, a list made", kJunk, {}, true, {"a", "b"}, true, ".bak", true},
        {"unread, one kept before", kJunk, {".bak"}, true, {"a"}, true, ".bak.1", true},
        {"unread, two kept before", kJunk, {".bak", ".bak.1"}, true, {"a"}, true, ".bak.2", true},
        {"unread, gone during the run", kNothing, {}, true, {"a"}, true, "", true},
        {"a folder", kFolder, {}, true, {"a"}, false, "", false},
    };
    const std::string dat = PathOf("playlist.dat");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        if (c.there == kJunk) Put(dat, junk);
        if (c.there == kFolder) {
            ASSERT_TRUE(fs::create_directory(dat));
        }
        for (const std::string& name : c.keptBefore) Put(dat + name, "kept before" + name);
        bool movedAside = false;
        const std::string error = WriteUserList(dat, Songs(c.list), c.keepAside, &movedAside);
        EXPECT_EQ(error.empty(), c.written) << error;
        EXPECT_EQ(movedAside, c.movedAside);
        for (const std::string& name : c.keptBefore) {
            EXPECT_EQ(Read(dat + name), "kept before" + name) << "replaced: " << name;
        }
        if (!c.keptAs.empty()) {
            EXPECT_EQ(Read(dat + c.keptAs), junk) << "not kept aside";
        }
        if (c.keptAs.empty() && c.keptBefore.empty()) {
            EXPECT_FALSE(fs::exists(dat + ".bak"));
        }
        if (c.there == kFolder) {
            EXPECT_TRUE(fs::is_directory(dat));
            continue;
        }
        if (c.keepAside && c.list.empty()) {
            EXPECT_EQ(Read(dat), junk) << "an unread file was written over by an empty list";
            continue;
        }
        std::vector<PlayListEntry> saved;
        ASSERT_EQ(ReadPlayListFile(dat, saved), PlayListRead::Read);
        EXPECT_EQ(Titles(saved), c.list);
    }
}

// The close saves the list as the rows under way would have made it: the saved list's rows after
// what the user added during its read, a loaded list in place of all before it (but the files
// chosen after that Load), then the rows still to come and the open dialog's files.
TEST_F(UserPlayList, TheRowsAtTheCloseFollowTheOrderTheyWouldHaveJoinedTheList) {
    const std::string midi = PathOf("tune.mid"), notes = PathOf("notes.txt");
    const std::string list = PathOf("opened.m3u"), dat = PathOf("playlist.dat");
    Put(midi, std::string("MThd\0\0\0\x06\0\0\0\x01\x01\xE0", 14));
    Put(notes, "not a song");
    ASSERT_TRUE(WritePlayListFile(list, Songs({"k1", "k2"}), nullptr));
    Put(dat, "the saved list");
    struct Case {
        const char* name;
        std::function<void(RowsAtClose&)> make;
        std::vector<std::string> titles;
        bool keepAside;
    };
    const Case cases[] = {
        {"the list alone", [](RowsAtClose&) {}, {"x", "y"}, false},
        {"the saved list still read",
         [](RowsAtClose& r) {
             r.start = Ready(StartRead{PlayListRead::Read, Songs({"s1"}), ""});
         },
         {"x", "y", "s1"},
         false},
        {"a saved list that gave no song",
         [](RowsAtClose& r) {
             r.start = Ready(StartRead{PlayListRead::NotAList, {}, ""});
         },
         {"x", "y"},
         true},
        {"rows still to come",
         [](RowsAtClose& r) {
             r.rows = Songs({"r1", "r2", "r3"}), r.nextRow = 1;
         },
         {"x", "y", "r2", "r3"},
         false},
        {"a Load still read, with files chosen before and after it",
         [&](RowsAtClose& r) {
             r.start = Ready(StartRead{PlayListRead::Read, Songs({"s1"}), ""});
             r.rows = Songs({"r1"});
             r.opened = true;
             r.openedPaths = {midi};
             r.load = Ready(ListRead{"l.m3u", Songs({"l1", "l2"})});
             r.openedDuringLoad = {notes, midi};
             r.loadMark = 1;
         },
         {"l1", "l2", "tune"},
         false},
        {"a Load that gives no song",
         [&](RowsAtClose& r) {
             r.rows = Songs({"r1"});
             r.load = Ready(ListRead{"l.m3u", {}});
             r.openedDuringLoad = {midi};
             r.loadMark = 1;
         },
         {"x", "y", "r1", "tune"},
         false},
        {"the open dialog's list and files",
         [&](RowsAtClose& r) {
             r.opened = true;
             r.openRead = Ready(OpenedListRead{Songs({"o1"}), false, false, {}});
             r.openedPaths = {list, midi, notes};
         },
         {"x", "y", "o1", "k1", "k2", "tune"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowsAtClose rows;
        rows.path = dat;
        rows.shown = Songs({"x", "y"});
        c.make(rows);
        EXPECT_EQ(Titles(WholeListAtClose(rows)), c.titles);
        EXPECT_EQ(rows.keepAside, c.keepAside);
    }
}

// A list file's rows: those with lengths, those a reader or the MIDI player takes by type; a read
// given up takes no more.
TEST_F(UserPlayList, AListFileGivesItsSongsAndAReadGivenUpStops) {
    const std::string path = PathOf("list.m3u");
    const struct {
        const char* name;
        std::string text;
        bool stopped;
        PlayListRead result;
        std::vector<std::string> titles;
    } cases[] = {
        {"lengths and a MIDI song by type",
         "#EXTM3U\n#EXTINF:1,a\n/songs/a.wav\n/songs/tune.mid\n",
         false,
         PlayListRead::Read,
         {"a", "tune"}},
        {"no song by type", "#EXTM3U\n/songs/notes.txt\n", false, PlayListRead::NotAList, {}},
        // Nothing taken: as a list that gave no song, which no one is told of.
        {"given up", "#EXTM3U\n#EXTINF:1,a\n/songs/a.wav\n", true, PlayListRead::NotAList, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Put(path, c.text);
        ReadProgress progress;
        if (c.stopped) progress.Stop();
        std::vector<PlayListEntry> out;
        EXPECT_EQ(ReadListEntries(path, out, SongTypes(), nullptr, &progress), c.result);
        EXPECT_EQ(Titles(out), c.titles);
    }
}

// What the start says the close will do with a playlist.dat it could not read.
TEST_F(UserPlayList, TheStartSaysWhereTheCloseKeepsAnUnreadList) {
    const std::string dat = PathOf("playlist.dat");
    const struct {
        const char* name;
        bool folder;
        std::vector<std::string> keptBefore;
        std::string said;
    } cases[] = {
        {"a file",
         false,
         {},
         "why: kept; once you change the list, the close keeps it as "
         "playlist.dat.bak and writes your list"},
        {"a file beside a .bak",
         false,
         {".bak"},
         "why: kept; once you change the list, the close keeps it as playlist.dat.bak.1 and "
         "writes your list"},
        {"a folder",
         true,
         {},
         "why: a folder, left as it is; the list is not saved while it is "
         "there"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        if (c.folder)
            ASSERT_TRUE(fs::create_directory(dat));
        else
            Put(dat, "junk");
        for (const std::string& name : c.keptBefore) Put(dat + name, "kept");
        EXPECT_EQ(UnreadListText(dat, "why"), c.said);
    }
}
