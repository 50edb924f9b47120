/*
 * Checks the list's order, removal and count, its inserts from two threads at once, and the
 * arithmetic that turns a name into a bucket number. The hash tests go through a small derived
 * class that creates its buckets on construction.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "foundation/pack/nSyncHashTable.h"
#include "foundation/pack/nSyncList.h"

TEST(nSyncList, KeepsInsertionOrderAndReusesFreedNodes) {
    nSyncList<std::string> list;
    // The third AddTail goes past the reserved two, so the list must grow by itself.
    list.Reserve(2);
    list.AddTail("a");
    list.AddTail("b");
    list.AddTail("c");
    std::string taken;
    EXPECT_TRUE(list.RemoveFirst([](const std::string& s) { return s == "b"; }, taken));
    EXPECT_EQ(taken, "b");
    EXPECT_FALSE(list.RemoveFirst([](const std::string& s) { return s == "zz"; }, taken));
    // Added after "b" was taken out, "d" must still come last and not in the place of "b".
    list.AddTail("d");
    std::vector<std::string> seen;
    list.ForEach([&seen](std::string& s) { seen.push_back(s); });
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "c", "d"}));
    EXPECT_EQ(list.GetCount(), 3u);
    EXPECT_NE(list.FindFirst([](const std::string& s) { return s == "c"; }), nullptr);
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0u);
}

TEST(nSyncList, TakesInsertsFromSeveralThreads) {
    nSyncList<int> list;
    auto add = [&list](int base) {
        for (int i = 0; i < 1000; ++i) list.AddTail(base + i);
    };
    std::thread one(add, 0);
    std::thread two(add, 1000);
    one.join();
    two.join();
    // An insert lost between the threads would make the count smaller. The order is left
    // unchecked, as it depends on how the threads interleave.
    EXPECT_EQ(list.GetCount(), 2000u);
}

namespace {
class Table : public nSyncHashTable<int> {
public:
    explicit Table(int buckets) { CreateBuckets(buckets, buckets); }
};
}  // namespace

// "ab" gives 97 + 98 - 1 = 194, and 194 % 20 is bucket 14. C++ division truncates towards zero, so
// the empty name's -1 % 20 stays -1, which is no bucket.
TEST(nSyncHashTable, HashIsMinusOnePlusTheByteSum) {
    Table table(20);
    EXPECT_EQ(table.Hash("A"), 64);
    EXPECT_EQ(table.Hash("ab"), 194);
    EXPECT_EQ(table.Hash(""), -1);
    EXPECT_EQ(table.Hash("\xff"), 254);  // bytes count as unsigned
    EXPECT_EQ(table.BucketOf("ab"), 14);
    EXPECT_EQ(table.BucketOf("a"), 16);
    EXPECT_EQ(table.BucketOf("b"), 17);
    EXPECT_EQ(table.BucketOf(""), -1);
    EXPECT_EQ(Table(1).BucketOf(""), 0);  // -1 % 1 is 0
    EXPECT_EQ(Table(0).BucketOf("a"), -1);
}
