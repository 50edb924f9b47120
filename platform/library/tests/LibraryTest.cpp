/*
 * Runs the library loader against a real shared object: load by path, resolve, call and free, then
 * the two kinds of path it must refuse with an error text.
 */
#include <gtest/gtest.h>

#include "platform/library/Library.h"
#include "tests/TestPaths.h"

using vtn::lib::Library;

TEST(Library, LoadsResolvesAndFrees) {
    Library lib;
    ASSERT_TRUE(lib.Load(TESTLIB_PATH)) << lib.error();
    auto answer = lib.ResolveAs<int (*)()>("vtn_test_answer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(lib.Resolve("no_such_symbol"), nullptr);
    lib.Free();
    EXPECT_FALSE(lib.IsLoaded());
    // This name resolved before Free, so null shows that lookups end with the unload.
    EXPECT_EQ(lib.Resolve("vtn_test_answer"), nullptr);
}

TEST(Library, RefusesRelativeAndMissingPaths) {
    Library lib;
    EXPECT_FALSE(lib.Load("libvtn_library_testlib.so"));
    EXPECT_FALSE(lib.error().empty());
    EXPECT_FALSE(lib.Load("/nonexistent/lib.so"));
    EXPECT_FALSE(lib.error().empty());
    EXPECT_FALSE(lib.IsLoaded());
}
