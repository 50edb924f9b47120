#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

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

// The first byte of the answer on a client's connection ('\0' for none within 5 s); closes it.
char AnswerOn(int fd) {
    const timeval limit{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    char answer = '\0';
    if (recv(fd, &answer, 1, 0) != 1) answer = '\0';
    close(fd);
    return answer;
}

// Sends bytes as a client would and returns the first byte of the answer ('\0' for none).
char Ask(const std::string& socketPath, const std::string& bytes) {
    const int fd = ConnectTo(socketPath);
    if (fd < 0) return '\0';
    (void)!send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    shutdown(fd, SHUT_WR);
    return AnswerOn(fd);
}

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A listening socket at the first copy's place that nobody serves; -1 when it cannot be made.
int ListenUnserved(const std::string& path, int backlog, sockaddr_un* addr) {
    *addr = {};
    addr->sun_family = AF_UNIX;
    std::strncpy(addr->sun_path, path.c_str(), sizeof(addr->sun_path) - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (bind(fd, reinterpret_cast<sockaddr*>(addr), sizeof(*addr)) != 0 ||
        listen(fd, backlog) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The names in a folder, sorted.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A hand-over handler that keeps every text it was given.
struct Received {
    std::function<bool(const std::string&)> Handler(int busyMs = 0) {
        return [this, busyMs](const std::string& text) {
            std::this_thread::sleep_for(std::chrono::milliseconds(busyMs));
            std::lock_guard<std::mutex> hold(lock);
            texts.push_back(text);
            return true;
        };
    }
    std::vector<std::string> Texts() {
        std::lock_guard<std::mutex> hold(lock);
        return texts;
    }
    std::mutex lock;
    std::vector<std::string> texts;
};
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
    first.Listen({[&] { ++raised; },
                  [&](const std::string&) {
                      ++handed;
                      return true;
                  }});
    SingleInstance later;
    EXPECT_EQ(later.HandOver(""), HandOverResult::kDone);
    EXPECT_EQ(raised.load(), 1);
    EXPECT_EQ(handed.load(), 0);
    EXPECT_EQ(Names(dir.path), std::vector<std::string>{"vtn_voice.sock"});
}

// The text goes over the start's own connection: byte for byte, however long, and nothing is
// left in the runtime folder.
TEST(SingleInstance, ArgumentsAreHandedOverByteForByte) {
    RuntimeDir dir;
    SingleInstance first;
    ASSERT_TRUE(first.Claim());
    Received received;
    std::atomic<int> raised{0};
    first.Listen({[&] { ++raised; }, received.Handler()});
    std::string many;
    for (int i = 0; many.size() < 600000; ++i)
        many += (i > 0 ? " \"" : "\"") + std::string("/tmp/p") + std::to_string(i) + ".PS\"";
    const std::string texts[] = {"\"/home/u/My Presets/a.PS2\" \"/tmp/b.PS\"", "x",
                                 "\"/tmp/line\nend\\\".PS\"", many,
                                 std::string(vtn::app::kMaxHandOverText, 'y')};
    for (const std::string& args : texts) {
        SingleInstance later;
        EXPECT_EQ(later.HandOver(args), HandOverResult::kDone) << args.size();
    }
    EXPECT_EQ(raised.load(), 5);
    const std::vector<std::string> seen = received.Texts();
    ASSERT_EQ(seen.size(), std::size(texts));
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_TRUE(seen[i] == texts[i]) << i;
    EXPECT_EQ(Names(dir.path), std::vector<std::string>{"vtn_voice.sock"});
}

// A text longer than the running copy takes still raises it, and the start learns that its files
// were not opened.
TEST(SingleInstance, ATextTooLongIsNotReportedAsOpened) {
    RuntimeDir dir;
    SingleInstance first;
    ASSERT_TRUE(first.Claim());
    Received received;
    std::atomic<int> raised{0};
    first.Listen({[&] { ++raised; }, received.Handler()});
    SingleInstance later;
    EXPECT_EQ(later.HandOver(std::string(vtn::app::kMaxHandOverText + 1, 'y')),
              HandOverResult::kNotTaken);
    EXPECT_EQ(raised.load(), 1);
    EXPECT_TRUE(received.Texts().empty());
}

// A running copy that could not read the text says so, and the later start does not report the
// files as opened.
TEST(SingleInstance, ATextTheRunningCopyDidNotReadIsNotReportedAsOpened) {
    RuntimeDir dir;
    SingleInstance first;
    ASSERT_TRUE(first.Claim());
    first.Listen({[] {}, [](const std::string&) { return false; }});
    SingleInstance later;
    EXPECT_EQ(later.HandOver("\"a.PS\""), HandOverResult::kNotTaken);
}

// A copy that closes answers that it goes away, whether its close began before the request came
// or while the text waited; one that only refuses the text does not.
TEST(SingleInstance, ACopyThatClosesSaysItGoesAway) {
    const struct Case {
        const char* name;
        bool closingBefore;
        bool closingAfterRefusal;
        HandOverResult expected;
    } cases[] = {
        {"closing before", true, false, HandOverResult::kGone},
        {"closing while the text waited", false, true, HandOverResult::kGone},
        {"refusing, not closing", false, false, HandOverResult::kNotTaken},
    };
    for (const Case& c : cases) {
        RuntimeDir dir;
        SingleInstance first;
        ASSERT_TRUE(first.Claim());
        std::atomic<bool> closing{c.closingBefore};
        std::atomic<int> opened{0};
        first.Listen({[] {},
                      [&](const std::string&) {
                          ++opened;
                          if (c.closingAfterRefusal) closing = true;
                          return false;
                      },
                      [&] { return closing.load(); }});
        SingleInstance later;
        EXPECT_EQ(later.HandOver("\"a.PS\""), c.expected) << c.name;
        EXPECT_EQ(later.HandOver(""), c.closingBefore || c.closingAfterRefusal
                                          ? HandOverResult::kGone
                                          : HandOverResult::kDone)
            << c.name;
        if (c.closingBefore) EXPECT_EQ(opened.load(), 0) << c.name << ": a closing copy opened it";
    }
}

// A start while the running copy closes: once that copy has gone the start claims in its place,
// as a first start does, and a third start reaches it. A copy that refuses without closing is
// not waited for.
TEST(SingleInstance, ALaterStartClaimsOnceTheClosingCopyHasGone) {
    RuntimeDir dir;
    auto first = std::make_unique<SingleInstance>();
    ASSERT_TRUE(first->Claim());
    first->Listen({[] {}, [](const std::string&) { return false; }, [] { return true; }});
    auto gone = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        first.reset();
    });
    SingleInstance later;
    HandOverResult handed = HandOverResult::kDone;
    EXPECT_TRUE(later.ClaimOrHandOver("\"a.PS\"", &handed));
    gone.get();
    Received received;
    later.Listen({[] {}, received.Handler()});
    SingleInstance third;
    EXPECT_FALSE(third.ClaimOrHandOver("\"b.PS\"", &handed));
    EXPECT_EQ(handed, HandOverResult::kDone);
    EXPECT_EQ(received.Texts(), std::vector<std::string>{"\"b.PS\""});

    RuntimeDir other;
    SingleInstance refusing;
    ASSERT_TRUE(refusing.Claim());
    refusing.Listen({[] {}, [](const std::string&) { return false; }, [] { return false; }});
    SingleInstance fourth;
    const auto start = Clock::now();
    EXPECT_FALSE(fourth.ClaimOrHandOver("\"c.PS\"", &handed));
    EXPECT_EQ(handed, HandOverResult::kNotTaken);
    EXPECT_LT(MsSince(start), 10000.0) << "waited for a copy that stays";
}

// A file manager starts one process per selected file: each start's own text reaches the running
// copy once, one after another, and only then does the start end well.
TEST(SingleInstance, StartsAtTheSameMomentEachHandOverTheirOwnText) {
    RuntimeDir dir;
    SingleInstance first;
    ASSERT_TRUE(first.Claim());
    Received received;
    std::atomic<int> busy{0}, most{0};
    first.Listen({[] {},
                  [&](const std::string& text) {
                      most = std::max(most.load(), ++busy);
                      const bool taken = received.Handler(150)(text);
                      --busy;
                      return taken;
                  }});
    std::vector<std::string> texts;
    for (int i = 0; i < 6; ++i) texts.push_back("\"/tmp/preset" + std::to_string(i) + ".PS2\"");
    std::vector<std::future<HandOverResult>> starts;
    for (const std::string& text : texts)
        starts.push_back(std::async(std::launch::async, [text] {
            SingleInstance later;
            EXPECT_FALSE(later.Claim());
            return later.HandOver(text);
        }));
    for (auto& start : starts) EXPECT_EQ(start.get(), HandOverResult::kDone);
    std::vector<std::string> seen = received.Texts();
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, texts);
    EXPECT_EQ(most.load(), 1);
}

// Whatever lies in the runtime folder under the old hand-over file's name is neither read,
// followed nor touched.
TEST(SingleInstance, NothingPlantedInTheRuntimeFolderIsReadOrTouched) {
    RuntimeDir dir;
    const std::string victim = dir.path + "/victim", planted = dir.path + "/tempDat.dat";
    std::ofstream(victim) << "keep me";
    struct Case {
        const char* name;
        std::function<void()> plant;
    } cases[] = {
        {"a file", [&] { std::ofstream(planted) << "\"planted.PS\""; }},
        {"a link", [&] { symlink(victim.c_str(), planted.c_str()); }},
        {"a fifo", [&] { mkfifo(planted.c_str(), 0600); }},
        {"a folder", [&] { mkdir(planted.c_str(), 0700); }},
    };
    for (const Case& c : cases) {
        std::system(("rm -rf " + planted).c_str());
        c.plant();
        struct stat before {};
        ASSERT_EQ(lstat(planted.c_str(), &before), 0) << c.name;
        SingleInstance first;
        ASSERT_TRUE(first.Claim());
        Received received;
        first.Listen({[] {}, received.Handler()});
        SingleInstance later;
        EXPECT_EQ(later.HandOver("\"a.PS\""), HandOverResult::kDone) << c.name;
        EXPECT_EQ(received.Texts(), std::vector<std::string>{"\"a.PS\""}) << c.name;
        struct stat after {};
        ASSERT_EQ(lstat(planted.c_str(), &after), 0) << c.name;
        EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
        EXPECT_EQ(after.st_mtime, before.st_mtime) << c.name;
        EXPECT_EQ(ReadFile(victim), "keep me") << c.name;
    }
}

// A live copy too busy to take a new connection (its queue full: connect says EAGAIN) is left
// alone; only a refused connection means a socket left by a crash.
TEST(SingleInstance, ABusyCopyWithAFullQueueIsLeftAlone) {
    RuntimeDir dir;
    SingleInstance probe;
    sockaddr_un addr;
    const int busy = ListenUnserved(probe.SocketPath(), 0, &addr);
    ASSERT_GE(busy, 0);
    std::vector<int> queued;
    int error = 0;
    while (error == 0 && queued.size() < 64) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) error = errno;
        queued.push_back(fd);
    }
    ASSERT_EQ(error, EAGAIN) << std::strerror(error);
    struct stat before {};
    ASSERT_EQ(stat(probe.SocketPath().c_str(), &before), 0);
    SingleInstance later;
    EXPECT_FALSE(later.Claim());
    struct stat after {};
    ASSERT_EQ(stat(probe.SocketPath().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the busy copy's socket was taken";
    // Once it takes the waiting client, the busy copy hears the next one.
    const int waiting = accept(busy, nullptr, nullptr);
    EXPECT_GE(waiting, 0);
    const int next = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    EXPECT_EQ(connect(next, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0)
        << std::strerror(errno);
    for (int fd : queued) close(fd);
    for (int fd : {waiting, next, busy})
        if (fd >= 0) close(fd);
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
                  [](const std::string&) { return true; }});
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
    first->Listen({[&] { ++raised; }, nullptr});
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
    first.Listen({[] {}, nullptr});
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
    first.Listen({[&] { ++raised; },
                  [&](const std::string&) {
                      ++handed;
                      return true;
                  }});
    const std::string refused[] = {"X\n",
                                   "RR\n",
                                   "\n",
                                   std::string(100, 'R'),
                                   std::string(5000, 'H') + "\n",
                                   std::string("H\0\n", 3),
                                   "H\n",
                                   "H2\nabc"};
    for (const std::string& bytes : refused) EXPECT_EQ(Ask(first.SocketPath(), bytes), 'E');
    EXPECT_EQ(Ask(first.SocketPath(), "R"), '\0');  // cut short: dropped without an answer
    EXPECT_EQ(raised.load(), 0);
    EXPECT_EQ(handed.load(), 0);
    EXPECT_EQ(Ask(first.SocketPath(), "R\n"), 'D');
    EXPECT_EQ(raised.load(), 1);
}

TEST(SingleInstance, RequestsAreALetterALineEndAndTheText) {
    struct Case {
        std::string bytes;
        InstanceRequest request;
        std::string text;
    } cases[] = {{"", InstanceRequest::kIncomplete},
                 {"R", InstanceRequest::kIncomplete},
                 {"R\n", InstanceRequest::kRaise},
                 {"h\n", InstanceRequest::kRefused},
                 {"R\nR\n", InstanceRequest::kRefused},
                 {std::string(15, 'R'), InstanceRequest::kIncomplete},
                 {std::string(16, 'R'), InstanceRequest::kRefused},
                 {"H3\na\nb", InstanceRequest::kHandOver, "a\nb"},
                 {"H3\nab", InstanceRequest::kIncomplete},
                 {"H3\nabcd", InstanceRequest::kRefused},
                 {"H4194304\n", InstanceRequest::kIncomplete},
                 // No text, a length that is not one, or a text longer than any command line.
                 {"H\n", InstanceRequest::kRefused},
                 {"H0\n", InstanceRequest::kRefused},
                 {"H03\nabc", InstanceRequest::kRefused},
                 {"H-3\nabc", InstanceRequest::kRefused},
                 {"H 3\nabc", InstanceRequest::kRefused},
                 {"H3x\nabc", InstanceRequest::kRefused},
                 {"H4194305\n", InstanceRequest::kRefused},
                 {"H12345678\n", InstanceRequest::kRefused}};
    for (const Case& c : cases) {
        std::string text = "unchanged";
        EXPECT_EQ(vtn::app::ParseInstanceRequest(c.bytes, &text), c.request) << c.bytes;
        EXPECT_EQ(text, c.request == InstanceRequest::kHandOver ? c.text : "unchanged") << c.bytes;
    }
    // What a later start sends is what the running copy reads.
    for (const std::string args : {"", "x", "\"/tmp/a b.PS\" \"c.PS2\""}) {
        std::string text;
        const std::string bytes = vtn::app::InstanceRequestBytes(args);
        EXPECT_EQ(vtn::app::ParseInstanceRequest(bytes, &text),
                  args.empty() ? InstanceRequest::kRaise : InstanceRequest::kHandOver);
        EXPECT_EQ(text, args);
    }
}

// A first copy busy for longer than a request may take to arrive still opens the files, and the
// later start waits for its answer instead of saying they were not opened.
TEST(SingleInstance, ALaterStartWaitsForAFirstCopyBusyForSeconds) {
    RuntimeDir dir;
    SingleInstance first;
    ASSERT_TRUE(first.Claim());
    std::atomic<int> handed{0};
    first.Listen({[] {},
                  [&](const std::string&) {
                      std::this_thread::sleep_for(std::chrono::seconds(3));
                      ++handed;
                      return true;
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
    sockaddr_un addr;
    const int silent = ListenUnserved(probe.SocketPath(), 8, &addr);
    ASSERT_GE(silent, 0);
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

// The running copy's socket refused (its listener closed, the file not yet removed) or missing
// (removed) while a later start hands over: that copy has gone, so the start claims in its place
// instead of telling the user that nothing could be reached.
TEST(SingleInstance, ARefusedOrMissingSocketMeansTheCopyHasGone) {
    const struct Case {
        const char* name;
        bool socketFile;  // a socket file nobody listens on, else none at all
    } cases[] = {{"refused", true}, {"missing", false}};
    for (const Case& c : cases) {
        RuntimeDir dir;
        SingleInstance later;
        int closed = -1;
        if (c.socketFile) {
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            std::strncpy(addr.sun_path, later.SocketPath().c_str(), sizeof(addr.sun_path) - 1);
            closed = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            ASSERT_EQ(bind(closed, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
        }
        EXPECT_EQ(later.HandOver("\"a.PS\""), HandOverResult::kGone) << c.name;
        EXPECT_EQ(later.HandOver(""), HandOverResult::kGone) << c.name;
        if (closed >= 0) close(closed);
    }
}

// The running copy closes while later starts wait on it: one whose request it has not read to
// the end, and one it has not even accepted yet (it was busy with a third). Each is told that
// the copy goes away, so that it claims in its place; a connection just reset would leave it
// saying that the copy did not answer, its files not opened.
TEST(SingleInstance, StartsStillWaitingWhenTheCopyClosesAreToldItGoesAway) {
    RuntimeDir dir;
    auto first = std::make_unique<SingleInstance>();
    ASSERT_TRUE(first->Claim());
    std::promise<void> busy, release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> raised{0};
    first->Listen({[&] {
                       if (raised++ == 0) {
                           busy.set_value();
                           released.wait();
                       }
                   },
                   [](const std::string&) { return true; }});
    // Accepted, its request cut short: it waits among the clients.
    const int partial = ConnectTo(first->SocketPath());
    ASSERT_GE(partial, 0);
    ASSERT_EQ(send(partial, "H6\n\"a", 5, MSG_NOSIGNAL), 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // A raise holds the copy; the next start is left in the queue of connections.
    const int raising = ConnectTo(first->SocketPath());
    ASSERT_GE(raising, 0);
    ASSERT_EQ(send(raising, "R\n", 2, MSG_NOSIGNAL), 2);
    ASSERT_EQ(busy.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
    const int queued = ConnectTo(first->SocketPath());
    ASSERT_GE(queued, 0);
    ASSERT_EQ(send(queued, "H6\n\"b.PS\"", 9, MSG_NOSIGNAL), 9);
    // The close begins while the raise still runs.
    auto closing = std::async(std::launch::async, [&] { first.reset(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    release.set_value();
    ASSERT_EQ(closing.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(AnswerOn(raising), 'D');
    EXPECT_EQ(AnswerOn(partial), 'C');
    EXPECT_EQ(AnswerOn(queued), 'C');
    EXPECT_EQ(raised.load(), 1);
}

// A copy that stays in its close (its box unanswered) is waited for, but not for ever: after
// 20 s the later start gives up and says so.
TEST(SingleInstance, ALaterStartWaitsTwentySecondsForACopyThatKeepsClosing) {
    RuntimeDir dir;
    SingleInstance first;
    ASSERT_TRUE(first.Claim());
    std::atomic<int> asked{0};
    first.Listen({[] {}, [](const std::string&) { return false; },
                  [&] {
                      ++asked;
                      return true;
                  }});
    SingleInstance later;
    HandOverResult handed = HandOverResult::kDone;
    const auto start = Clock::now();
    // Stops a wait without bound, so that such a fault fails here instead of hanging.
    constexpr double kStopMs = 45000;
    EXPECT_FALSE(
        later.ClaimOrHandOver("\"a.PS\"", &handed, [&] { return MsSince(start) > kStopMs; }));
    const double waited = MsSince(start);
    EXPECT_EQ(handed, HandOverResult::kGone);
    EXPECT_GE(waited, 20000.0) << "gave up before 20 s";
    // The start gives up within one more try of 20 s: 20.08 s here at a load of about 20; a
    // wait without bound runs to the stop at 45 s.
    EXPECT_LT(waited, 30000.0) << "waited beyond its bound";
    EXPECT_GT(asked.load(), 20) << "the start did not keep asking";
}

// The socket is the running copy's own: the copy's close removes it, whether the copy came to
// listen or ended in its start, and leaves the runtime folder as it found it.
TEST(SingleInstance, TheCloseRemovesTheSocketFile) {
    for (const bool listened : {true, false}) {
        SCOPED_TRACE(listened ? "listening" : "claimed only");
        RuntimeDir dir;
        {
            SingleInstance first;
            ASSERT_TRUE(first.Claim());
            if (listened) first.Listen({[] {}, [](const std::string&) { return true; }});
            EXPECT_EQ(Names(dir.path).size(), 1u);
        }
        EXPECT_EQ(Names(dir.path), std::vector<std::string>{});
    }
}

// A start waiting on a copy that keeps closing ends as soon as its stop says so (an end signal
// during the start), not when its 20 s wait for that copy have run out.
TEST(SingleInstance, AStartWaitingOnAClosingCopyEndsWhenItsStopSaysSo) {
    RuntimeDir dir;
    SingleInstance first;
    ASSERT_TRUE(first.Claim());
    first.Listen({[] {}, [](const std::string&) { return false; }, [] { return true; }});
    SingleInstance later;
    HandOverResult handed = HandOverResult::kDone;
    constexpr double kStopAfterMs = 300;
    const auto start = Clock::now();
    EXPECT_FALSE(
        later.ClaimOrHandOver("\"a.PS\"", &handed, [&] { return MsSince(start) > kStopAfterMs; }));
    const double waited = MsSince(start);
    EXPECT_EQ(handed, HandOverResult::kGone);
    EXPECT_GE(waited, kStopAfterMs);
    // Ended 0.35 s after its start here, one try of 50 ms after the stop; without the stop the
    // start waits its 20 s.
    EXPECT_LT(waited, 10000.0) << "the stop did not end the wait";
}
