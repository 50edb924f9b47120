/*
 * Pins down how the owned string manages its buffer: when it allocates, when it reuses, and what
 * capacity results. It also covers long texts, comparison order and independence between copies.
 * Several tests compare text pointers as well as contents, since only the address shows whether a
 * buffer was kept or duplicated.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/string/nString.h"

TEST(nString, StartsWithoutTextOrBuffer) {
    nString s;
    EXPECT_EQ(s.GetText(), nullptr);
    EXPECT_EQ(s.GetLength(), 0u);
    EXPECT_EQ(s.GetCapacity(), 0u);
    // The text pointer is null here, yet it compares equal to both "" and null.
    EXPECT_EQ(s.Compare(""), 0);
    EXPECT_EQ(s.Compare(nullptr), 0);
}

TEST(nString, AssignAllocatesOnlyWhenTheTextDoesNotFit) {
    nString s;
    s.Assign("abc");
    EXPECT_STREQ(s.GetText(), "abc");
    EXPECT_EQ(s.GetCapacity(), 4u);
    // The shorter text must land in this same buffer with its capacity unchanged; "four" then
    // needs five bytes and forces a new one.
    const char* buffer = s.GetText();
    s.Assign("xy");
    EXPECT_STREQ(s.GetText(), "xy");
    EXPECT_EQ(s.GetText(), buffer);
    EXPECT_EQ(s.GetCapacity(), 4u);
    s.Assign("four");
    EXPECT_STREQ(s.GetText(), "four");
    EXPECT_EQ(s.GetCapacity(), 5u);
    s.Assign(nullptr);
    EXPECT_EQ(s.GetText(), nullptr);
    EXPECT_EQ(s.GetCapacity(), 0u);
}

TEST(nString, AppendGrowsByOneByteACharacter) {
    nString s;
    s.Append('a');
    EXPECT_STREQ(s.GetText(), "a");
    EXPECT_EQ(s.GetCapacity(), 2u);
    s.Append('b');
    EXPECT_STREQ(s.GetText(), "ab");
    EXPECT_EQ(s.GetCapacity(), 3u);
}

TEST(nString, LongTextsDoNotWrap) {
    // The length lies above 65536, so a 16-bit length would come out as 70000 - 65536 = 4464.
    const std::string big(70000, 'q');
    nString s;
    s.Assign(big.c_str());
    EXPECT_EQ(s.GetLength(), big.size());
    EXPECT_EQ(s.GetCapacity(), big.size() + 1);
    s.Append('r');
    EXPECT_EQ(s.GetLength(), big.size() + 1);
    // Appends across 65536 one at a time; the text below it is assigned, since each append
    // copies the whole text and a sanitizer makes tens of thousands of them dear.
    nString grown;
    grown.Assign(std::string(65500, 'z').c_str());
    for (int i = 0; i < 40; ++i) grown.Append('z');
    EXPECT_EQ(grown.GetLength(), 65540u);
    EXPECT_EQ(std::string(grown.GetText()), std::string(65540, 'z'));
}

TEST(nString, CompareIsByteWiseUnsigned) {
    struct CompareCase {
        const char* left;
        const char* right;
        int result;
    };
    // The "\xe9" row fails if bytes are compared as signed chars, because 0xe9 would then be
    // negative and sort before "z".
    const CompareCase cases[] = {
        {"abc", "abc", 0},    {"abc", "abd", -1}, {"b", "abc", 1}, {"ab", "abc", -1},
        {"Logo", "logo", -1}, {"\xe9", "z", 1},   {"", "", 0},     {"a", "", 1},
    };
    for (const CompareCase& c : cases) {
        nString s;
        s.Assign(c.left);
        EXPECT_EQ(s.Compare(c.right), c.result) << c.left << " vs " << c.right;
    }
}

TEST(nString, CopiesAndAssignmentsOwnTheirText) {
    nString a;
    a.Assign("name");
    nString b(a);
    EXPECT_STREQ(b.GetText(), "name");
    EXPECT_NE(b.GetText(), a.GetText());
    nString c;
    c = a;
    a.Assign("other");
    EXPECT_STREQ(c.GetText(), "name");
    const nString& same = c;
    c = same;
    EXPECT_STREQ(c.GetText(), "name");
    // Assigning its own text fits the present buffer, so source and destination are the same
    // bytes.
    c.Assign(c.GetText());
    EXPECT_STREQ(c.GetText(), "name");
    nString moved(std::move(c));
    EXPECT_STREQ(moved.GetText(), "name");
}

TEST(nString, AllocGivesAZeroedBuffer) {
    nString s;
    s.Assign("abc");
    s.Alloc(8);
    EXPECT_EQ(s.GetCapacity(), 8u);
    // The old "abc" is gone: the text is now empty but not null, because the buffer's first byte
    // is zero.
    EXPECT_STREQ(s.GetText(), "");
}
