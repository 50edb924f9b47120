/*
 * Each test loads one build of the fake player library through CMidiPlayerLibrary and checks what
 * the holder keeps after success, after partial failure and after release. The fake's own
 * counters, read through GetProc or a separate handle, show how often a player was created and
 * released. Release is needed even after a failed Load, since the library and the player may
 * already be held.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "audio/MidiPlayerLibrary.h"
#include "tests/TestPaths.h"

namespace {

// Reads a counter of the fake library while the holder still holds it.
int Counter(const CMidiPlayerLibrary& holder, const char* name) {
    auto fn = reinterpret_cast<int (*)()>(holder.GetProc(name));
    // -1 cannot be mistaken for a real count, as a missing counter must not pass for zero.
    return fn ? fn() : -1;
}

bool IsLoaded(const char* path) {
    // RTLD_NOLOAD only finds a library that is already loaded, but a hit adds a reference, which
    // dlclose has to give back.
    void* h = ::dlopen(path, RTLD_LAZY | RTLD_NOLOAD);
    if (h) ::dlclose(h);
    return h != nullptr;
}

TEST(MidiPlayerLibrary, LoadsThePlayerAndAllEntryPoints) {
    auto holder = std::make_unique<CMidiPlayerLibrary>();
    ASSERT_TRUE(holder->Load(TEST_LIB_PLAYER_GOOD)) << holder->error();
    EXPECT_NE(holder->object(), nullptr);
    EXPECT_TRUE(holder->Call(holder->isStop));
    EXPECT_EQ(Counter(*holder, "FakePlayer_players"), 1);
    holder->Release();
    EXPECT_FALSE(IsLoaded(TEST_LIB_PLAYER_GOOD));
    EXPECT_EQ(holder->isStop, nullptr);
    // Release cleared the entry points, and calling through a null one throws an int.
    EXPECT_THROW(holder->Call(holder->isStop), int);
    holder->Release();  // a second release calls nothing
}

TEST(MidiPlayerLibrary, MissingLastNameFailsAfterThePlayerWasCreated) {
    CMidiPlayerLibrary holder;
    EXPECT_FALSE(holder.Load(TEST_LIB_PLAYER_NO_PITCH));
    EXPECT_NE(holder.object(), nullptr);  // kept for the later release
    EXPECT_EQ(Counter(holder, "FakePlayer_players"), 1);
    EXPECT_EQ(Counter(holder, "FakePlayer_releases"), 0);
    // This second handle keeps the library mapped after Release. Without it the counter function
    // would be gone when it is called.
    void* keep = ::dlopen(TEST_LIB_PLAYER_NO_PITCH, RTLD_LAZY);
    holder.Release();
    auto releases = reinterpret_cast<int (*)()>(::dlsym(keep, "FakePlayer_releases"));
    EXPECT_EQ(releases(), 1);
    holder.Release();
    EXPECT_EQ(releases(), 1);
    ::dlclose(keep);
}

TEST(MidiPlayerLibrary, WithoutCreateObjectNoPlayerExists) {
    CMidiPlayerLibrary holder;
    EXPECT_FALSE(holder.Load(TEST_LIB_PLAYER_NO_CREATE));
    EXPECT_EQ(holder.object(), nullptr);
    EXPECT_TRUE(holder.IsLoaded());
    holder.Release();
    EXPECT_FALSE(holder.IsLoaded());
}

TEST(MidiPlayerLibrary, ThrowingReleaseStillFreesTheLibrary) {
    CMidiPlayerLibrary holder;
    ASSERT_TRUE(holder.Load(TEST_LIB_PLAYER_THROWS));
    // The fake throws from ReleaseObject; the holder must swallow that and still close the
    // library.
    EXPECT_NO_THROW(holder.Release());
    EXPECT_FALSE(IsLoaded(TEST_LIB_PLAYER_THROWS));
}

TEST(MidiPlayerLibrary, MissingFileFailsAndKeepsWhatWasHeld) {
    CMidiPlayerLibrary holder;
    EXPECT_FALSE(holder.Load("/nonexistent/notecast.so"));
    EXPECT_FALSE(holder.error().empty());
    EXPECT_FALSE(holder.IsLoaded());
}

}  // namespace
