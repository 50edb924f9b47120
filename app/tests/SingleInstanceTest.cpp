#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <thread>

#include "app/SingleInstance.h"

using vtn::app::HandOverResult;
using vtn::app::InstanceRequest;
using vtn::app::SingleInstance;
using Clock = std::chrono::steady_clock;

namespace {
// A private runtime folder for each test.
struct RuntimeDir {
    RuntimeDir() {
        char tmpl[] = "/tmp/vtn_instance_XXXXXX";
        path = mkdtemp(tmpl);
        setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
    }
    ~RuntimeDir() { std::system(("rm -rf " + path).c_str()); }
    std::string path;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int ConnectTo(const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Sends bytes as a client would and returns the first byte of the answer ('\0' for none).
char Ask(const std::string& socketPath, const std::string& bytes) {
    const int fd = ConnectTo(socketPath);
    if (fd < 0) return '\0';
    (void)!send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    shutdown(fd, SHUT_WR);
    const timeval limit{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    char answer = '\0';
    if (recv(fd, &answer, 1, 0) != 1) answer = '\0';
    close(fd);
    return answer;
}

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}
}  // namespace

TEST(SingleInstance, OnlyTheFirstStartClaimsAndTheSocketIsOwnerOnly) {
    RuntimeDir dir;
    SingleInstance first, second;
    EXPECT_TRUE(first.Claim());
    EXPECT_FALSE(second.Claim());
    struct stat st {};
    ASSERT_EQ(stat(first.SocketPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST(SingleInstance, AStaleSocketFromACrashIsTakenOver) {
    RuntimeDir dir;
    {
        SingleInstance crashed;
        ASSERT_TRUE(crashed.Claim());
        // Leave the socket file behind as a crash would.
        std::system(("cp -a " + crashed.SocketPath() + " " + dir.path + "/keep").c_str());
    }
    std::rename((dir.path + "/keep").c_str(), (dir.path + "/vtn_voice.sock").c_str());
    SingleInstance next;
    EXPECT_TRUE(next.Claim());
}

TEST(SingleInstance, NoArgumentsRaisesOnlyAndWritesNoFile) {
    RuntimeDir dir;
    SingleInstance first;
    ASSERT_TRUE(first.Claim());
    std::atomic<int> raised{0}, handed{0};
    first.Listen({[&] { ++raised; }, [&] { ++handed; }});
    SingleInstance later;
    EXPECT_EQ(later.HandOver(""), HandOverResult::kDone);
    EXPECT_EQ(raised.load(), 1);
    EXPECT_EQ(handed.load(), 0);
    EXPECT_NE(access((dir.path + "/tempDat.dat").c_str(), F_OK), 0);
}

TEST(SingleInstance, ArgumentsAreHandedOverByteForByteBeforeTheMessage) {
    RuntimeDir dir;
    SingleInstance first;
    ASSERT_TRUE(first.Claim());
    const std::string file = dir.path + "/tempDat.dat";
    EXPECT_EQ(first.HandOverPath(), file);
    EXPECT_EQ(vtn::app::HandOverFilePath(), file);
    std::string seen;
    first.Listen({[] {}, [&] { EXPECT_TRUE(vtn::app::ReadHandOverFile(file, &seen)); }});
    const std::string args = "\"/home/u/My Presets/a.PS2\" \"/tmp/b.PS\"";
    SingleInstance later;
    EXPECT_EQ(later.HandOver(args), HandOverResult::kDone);
    EXPECT_EQ(seen, args);
    EXPECT_EQ(ReadFile(file), args);
    struct stat st {};
    ASSERT_EQ(lstat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(SingleInstance, AFileThatCannotBeWrittenSendsOnlyTheRaise) {
    RuntimeDir dir;
    SingleInstance first;
    ASSERT_TRUE(first.Claim());
    std::atomic<int> raised{0}, handed{0};
    first.Listen({[&] { ++raised; }, [&] { ++handed; }});
    mkdir((dir.path + "/tempDat.dat").c_str(), 0700);  // a folder stands in the way
    SingleInstance later;
    EXPECT_EQ(later.HandOver("x.PS"), HandOverResult::kDone);
    EXPECT_EQ(raised.load(), 1);
    EXPECT_EQ(handed.load(), 0);
}

TEST(SingleInstance, AHandOverNeverFollowsALinkPlantedInItsPlace) {
    RuntimeDir dir;
    const std::string victim = dir.path + "/victim";
    std::ofstream(victim) << "keep me";
    symlink(victim.c_str(), (dir.path + "/tempDat.dat").c_str());
    SingleInstance first;
    ASSERT_TRUE(first.Claim());
    std::string seen;
    first.Listen({[] {}, [&] { vtn::app::ReadHandOverFile(first.HandOverPath(), &seen); }});
    SingleInstance later;
    EXPECT_EQ(later.HandOver("\"a.PS\""), HandOverResult::kDone);
    EXPECT_EQ(ReadFile(victim), "keep me");
    EXPECT_EQ(seen, "\"a.PS\"");
}

TEST(SingleInstance, OnlyARegularFileOfTheUserIsReadAsHandOver) {
    RuntimeDir dir;
    const std::string regular = dir.path + "/regular", link = dir.path + "/link",
                      fifo = dir.path + "/fifo", folder = dir.path + "/folder",
                      foreign = dir.path + "/foreign";
    std::ofstream(regular) << "\"a.PS\"";
    std::ofstream(foreign) << "\"b.PS\"";
    symlink(regular.c_str(), link.c_str());
    mkfifo(fifo.c_str(), 0600);
    mkdir(folder.c_str(), 0700);
    const bool canGiveAway = chown(foreign.c_str(), getuid() + 1, getgid()) == 0;
    struct Case {
        std::string path;
        bool read;
    } cases[] = {
        {regular, true}, {link, false}, {fifo, false}, {folder, false}, {dir.path + "/none", false},
        {"", false}};
    for (const Case& c : cases) {
        std::string text = "unchanged";
        EXPECT_EQ(vtn::app::ReadHandOverFile(c.path, &text), c.read) << c.path;
        EXPECT_EQ(text, c.read ? "\"a.PS\"" : "unchanged") << c.path;
    }
    if (canGiveAway) {
        std::string text;
        EXPECT_FALSE(vtn::app::ReadHandOverFile(foreign, &text));
    }
}

// A peer that goes away before its answer used to end the running copy with SIGPIPE.
TEST(SingleInstance, AClientThatLeavesBeforeTheAnswerCannotEndTheProgram) {
    RuntimeDir dir;
    SingleInstance first;
    ASSERT_TRUE(first.Claim());
    std::promise<void> gone;
    std::shared_future<void> clientGone = gone.get_future().share();
    std::atomic<int> raised{0};
    first.Listen({[&] {
                      // The answer is written only after the client has closed its end.
                      if (raised++ == 0) clientGone.wait_for(std::chrono::seconds(5));
                  },
                  [] {}});
    const int fd = ConnectTo(first.SocketPath());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(send(fd, "R\n", 2, MSG_NOSIGNAL), 2);
    while (raised.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    close(fd);
    gone.set_value();
    // Still serving: the next start is answered.
    SingleInstance later;
    EXPECT_EQ(later.HandOver(""), HandOverResult::kDone);
    EXPECT_EQ(raised.load(), 2);
}

TEST(SingleInstance, ASilentClientHoldsNobodyUpAndTheCloseDoesNotWaitForIt) {
    RuntimeDir dir;
    auto first = std::make_unique<SingleInstance>();
    ASSERT_TRUE(first->Claim());
    std::atomic<int> raised{0};
    first->Listen({[&] { ++raised; }, [] {}});
    const int silent = ConnectTo(first->SocketPath());
    ASSERT_GE(silent, 0);
    // The silent client gives up by itself after a while; nobody may wait for that.
    std::thread holder([silent] {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        close(silent);
    });
    auto start = Clock::now();
    SingleInstance later;
    EXPECT_EQ(later.HandOver(""), HandOverResult::kDone);
    EXPECT_LT(MsSince(start), 1000);
    EXPECT_EQ(raised.load(), 1);
    const int another = ConnectTo(first->SocketPath());
    start = Clock::now();
    first.reset();
    EXPECT_LT(MsSince(start), 1000);
    close(another);
    holder.join();
}

TEST(SingleInstance, AClientThatSendsNothingIsDroppedAfterTwoSeconds) {
    RuntimeDir dir;
    SingleInstance first;
    ASSERT_TRUE(first.Claim());
    first.Listen({[] {}, [] {}});
    const int fd = ConnectTo(first.SocketPath());
    ASSERT_GE(fd, 0);
    const timeval limit{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    const auto start = Clock::now();
    char byte = 0;
    EXPECT_EQ(recv(fd, &byte, 1, 0), 0);  // closed without an answer
    EXPECT_GE(MsSince(start), 1500);
    EXPECT_LT(MsSince(start), 4000);
    close(fd);
}

TEST(SingleInstance, AnOversizedOrUnknownRequestIsAnsweredAndDropped) {
    RuntimeDir dir;
    SingleInstance first;
    ASSERT_TRUE(first.Claim());
    std::atomic<int> raised{0}, handed{0};
    first.Listen({[&] { ++raised; }, [&] { ++handed; }});
    const std::string refused[] = {"X\n",
                                   "RR\n",
                                   "\n",
                                   std::string(100, 'R'),
                                   std::string(5000, 'H') + "\n",
                                   std::string("H\0\n", 3)};
    for (const std::string& bytes : refused) EXPECT_EQ(Ask(first.SocketPath(), bytes), 'E');
    EXPECT_EQ(Ask(first.SocketPath(), "R"), '\0');  // cut short: dropped without an answer
    EXPECT_EQ(raised.load(), 0);
    EXPECT_EQ(handed.load(), 0);
    EXPECT_EQ(Ask(first.SocketPath(), "R\n"), 'D');
    EXPECT_EQ(raised.load(), 1);
}

TEST(SingleInstance, RequestsAreOneLetterAndALineEnd) {
    struct Case {
        std::string bytes;
        InstanceRequest request;
    } cases[] = {{"", InstanceRequest::kIncomplete},
                 {"R", InstanceRequest::kIncomplete},
                 {"R\n", InstanceRequest::kRaise},
                 {"H\n", InstanceRequest::kHandOver},
                 {"h\n", InstanceRequest::kRefused},
                 {"R\nR\n", InstanceRequest::kRefused},
                 {std::string(15, 'R'), InstanceRequest::kIncomplete},
                 {std::string(16, 'R'), InstanceRequest::kRefused}};
    for (const Case& c : cases)
        EXPECT_EQ(vtn::app::ParseInstanceRequest(c.bytes), c.request) << c.bytes;
}

// A first copy busy for longer than a request may take to arrive still opens the files, and the
// later start waits for its answer instead of saying they were not opened.
TEST(SingleInstance, ALaterStartWaitsForAFirstCopyBusyForSeconds) {
    RuntimeDir dir;
    SingleInstance first;
    ASSERT_TRUE(first.Claim());
    std::atomic<int> handed{0};
    first.Listen({[] {},
                  [&] {
                      std::this_thread::sleep_for(std::chrono::seconds(3));
                      ++handed;
                  }});
    SingleInstance later;
    EXPECT_EQ(later.HandOver("\"a.PS\""), HandOverResult::kDone);
    EXPECT_EQ(handed.load(), 1);
}

// A first copy that takes the request and goes without answering: the later start says that it
// did not answer, not that nothing could be reached.
TEST(SingleInstance, ALaterStartTellsAFirstCopyThatNeverAnswered) {
    RuntimeDir dir;
    SingleInstance probe;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, probe.SocketPath().c_str(), sizeof(addr.sun_path) - 1);
    const int silent = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ASSERT_EQ(listen(silent, 8), 0);
    SingleInstance later;
    EXPECT_FALSE(later.Claim());
    auto result = std::async(std::launch::async, [&] { return later.HandOver("\"a.PS\""); });
    // The claim's probe, then the request, which is read and dropped unanswered.
    for (int i = 0; i < 2; ++i) {
        const int peer = accept(silent, nullptr, nullptr);
        ASSERT_GE(peer, 0);
        if (i == 1) {
            char request[2] = {};
            EXPECT_EQ(recv(peer, request, sizeof(request), MSG_WAITALL), 2);
        }
        close(peer);
    }
    ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(result.get(), HandOverResult::kNoAnswer);
    close(silent);
}

// Without XDG_RUNTIME_DIR a private folder under the temporary folder stands in, but only when
// it is really this user's own.
TEST(SingleInstance, TheFallbackFolderIsUsedOnlyWhenItIsPrivate) {
    RuntimeDir dir;
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", dir.path.c_str(), 1);
    const std::string fallback = dir.path + "/vtn-" + std::to_string(getuid());
    const std::string elsewhere = dir.path + "/elsewhere";
    mkdir(elsewhere.c_str(), 0700);
    struct Case {
        const char* name;
        std::function<bool()> prepare;  // false: this case cannot be made here
        bool used;
    } cases[] = {
        {"absent", [] { return true; }, true},
        {"open to others", [&] { return mkdir(fallback.c_str(), 0755) == 0; }, false},
        {"a link", [&] { return symlink(elsewhere.c_str(), fallback.c_str()) == 0; }, false},
        {"a file", [&] { return close(creat(fallback.c_str(), 0600)) == 0; }, false},
        {"another user's",
         [&] {
             return mkdir(fallback.c_str(), 0700) == 0 &&
                    chown(fallback.c_str(), getuid() + 1, getgid()) == 0;
         },
         false},
    };
    for (const Case& c : cases) {
        std::system(("rm -rf " + fallback).c_str());
        if (!c.prepare()) continue;
        SingleInstance first, second;
        EXPECT_EQ(vtn::app::InstanceFolder(), c.used ? fallback : "") << c.name;
        EXPECT_TRUE(first.Claim()) << c.name;
        if (c.used) {
            EXPECT_EQ(first.SocketPath(), fallback + "/vtn_voice.sock");
            struct stat st {};
            ASSERT_EQ(lstat(fallback.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0700u);
            EXPECT_FALSE(second.Claim()) << c.name;
        } else {
            // No detection: every start runs as a copy of its own, nothing is put there.
            EXPECT_EQ(first.SocketPath(), "") << c.name;
            EXPECT_TRUE(second.Claim()) << c.name;
            EXPECT_NE(second.HandOver("\"a.PS\""), HandOverResult::kDone) << c.name;
            EXPECT_NE(access((fallback + "/tempDat.dat").c_str(), F_OK), 0) << c.name;
        }
    }
    unsetenv("TMPDIR");
}

TEST(SingleInstance, CommandLineTextQuotesEveryArgument) {
    char a0[] = "vtn_voice", a1[] = "/tmp/My File.PS", a2[] = "b.PS";
    char* argv[] = {a0, a1, a2};
    EXPECT_EQ(vtn::app::CommandLineText(3, argv), "\"/tmp/My File.PS\" \"b.PS\"");
    EXPECT_EQ(vtn::app::CommandLineText(1, argv), "");
}
