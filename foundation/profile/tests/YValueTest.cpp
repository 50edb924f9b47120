/*
 * Checks a value that holds one kind of data at a time: nothing, a bool, an int, a float, a
 * double, a pair, a quad or a text. A table drives each setter and then reads the value back
 * through the accessors, so a row fixes both its own kind and what the unrelated readers return.
 * The remaining tests cover constructors, ownership of text across copy, move and self-assignment,
 * and the integer parsing that text conversion resembles.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/profile/YValue.h"

namespace {

struct KindCase {
    const char* name;
    std::function<void(YValue&)> set;
    YValueKind kind;
    // For a text the size counts the terminating zero, so "42abc" is 6 and "" is 1.
    unsigned size;
    int asInt;
    // Among the numbers below, only int 1 reads as true; int 2 and float 3.9 do not.
    bool asBool;
    float asFloat;
    double asDouble;
};

}  // namespace

TEST(YValue, KindSizeAndConversionsFollowTheKind) {
    // Floats are cut towards zero when read as int, so -2.7 gives -2 and 3.9 gives 3. A double is
    // read only by AsDouble: 1.5 gives 0 as int and 0.0f as float.
    const std::vector<KindCase> cases = {
        {"none", [](YValue&) {}, YV_NONE, 0, 0, false, 0.0f, 0.0},
        {"true", [](YValue& v) { v.SetBool(true); }, YV_BOOL, 1, 1, true, 1.0f, 0.0},
        {"false", [](YValue& v) { v.SetBool(false); }, YV_BOOL, 1, 0, false, 0.0f, 0.0},
        {"int 1", [](YValue& v) { v.SetInt(1); }, YV_INT, 4, 1, true, 1.0f, 0.0},
        {"int 2", [](YValue& v) { v.SetInt(2); }, YV_INT, 4, 2, false, 2.0f, 0.0},
        {"float -2.7", [](YValue& v) { v.SetFloat(-2.7f); }, YV_FLOAT, 4, -2, false, -2.7f, 0.0},
        {"float 3.9", [](YValue& v) { v.SetFloat(3.9f); }, YV_FLOAT, 4, 3, false, 3.9f, 0.0},
        {"double 1.5", [](YValue& v) { v.SetDouble(1.5); }, YV_DOUBLE, 8, 0, false, 0.0f, 1.5},
        {"pair", [](YValue& v) { v.SetPair(3, 4); }, YV_PAIR, 8, 0, false, 0.0f, 0.0},
        {"quad", [](YValue& v) { v.SetQuad(1, 2, 3, 4); }, YV_QUAD, 16, 0, false, 0.0f, 0.0},
        {"text abc", [](YValue& v) { v.SetString("abc"); }, YV_STRING, 4, 0, false, 0.0f, 0.0},
        {"text 42abc", [](YValue& v) { v.SetString("42abc"); }, YV_STRING, 6, 42, false, 0.0f, 0.0},
        {"text -7", [](YValue& v) { v.SetString(" -7"); }, YV_STRING, 4, -7, false, 0.0f, 0.0},
        {"text empty", [](YValue& v) { v.SetString(""); }, YV_STRING, 1, 0, false, 0.0f, 0.0},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        YValue v;
        v.SetString("previous");  // every setter replaces what was there
        // The setter of the "none" row does nothing, so the earlier text has to be cleared here by
        // assigning an empty value.
        if (c.kind == YV_NONE) v = YValue();
        c.set(v);
        EXPECT_EQ(v.GetKind(), c.kind);
        EXPECT_EQ(v.GetSize(), c.size);
        EXPECT_EQ(v.AsInt(), c.asInt);
        EXPECT_EQ(v.AsBool(), c.asBool);
        EXPECT_FLOAT_EQ(v.AsFloat(), c.asFloat);
        EXPECT_DOUBLE_EQ(v.AsDouble(), c.asDouble);
        EXPECT_EQ(v.AsText() != nullptr, c.kind == YV_STRING);
        // Reading a pair from another kind gives zeros, even from a quad, whose first two numbers
        // are not passed off as one.
        if (c.kind != YV_PAIR) {
            EXPECT_EQ(v.AsPair(), std::make_pair(0, 0));
        }
        if (c.kind != YV_QUAD) {
            EXPECT_EQ(v.AsQuad(), (std::array<int, 4>{0, 0, 0, 0}));
        }
    }
}

TEST(YValue, PairAndQuadKeepTheirNumbersInOrder) {
    const int pair[2] = {640, 480};
    EXPECT_EQ(YValue(pair).AsPair(), std::make_pair(640, 480));
    YValue quad;
    quad.SetQuad(-1, 2, -3, 4);
    EXPECT_EQ(quad.AsQuad(), (std::array<int, 4>{-1, 2, -3, 4}));
}

TEST(YValue, ConstructorsSetTheirKind) {
    EXPECT_EQ(YValue().GetKind(), YV_NONE);
    EXPECT_EQ(YValue(5).GetKind(), YV_INT);
    EXPECT_EQ(YValue(0.5f).GetKind(), YV_FLOAT);
    EXPECT_EQ(YValue(0.5).GetKind(), YV_DOUBLE);
    EXPECT_STREQ(YValue("text").AsText(), "text");
}

TEST(YValue, CopiesOwnTheirText) {
    YValue source("first");
    YValue target("old");
    target = source;
    // Compares addresses, not characters: a shared buffer would let the change to source below
    // show through target.
    ASSERT_NE(target.AsText(), source.AsText());
    EXPECT_STREQ(target.AsText(), "first");
    source.SetString("changed");
    EXPECT_STREQ(target.AsText(), "first");

    YValue copy(target);
    EXPECT_STREQ(copy.AsText(), "first");
    EXPECT_NE(copy.AsText(), target.AsText());

    const YValue& same = copy;
    copy = same;  // self-assignment keeps the value
    EXPECT_STREQ(copy.AsText(), "first");
    copy.SetInt(3);
    EXPECT_EQ(copy.GetKind(), YV_INT);
    EXPECT_EQ(copy.AsText(), nullptr);
}

TEST(YValue, SetStringFromItsOwnTextWorks) {
    YValue v("self");
    // The argument points into the value's own buffer, so the setter must not release that buffer
    // before it has read the text.
    v.SetString(v.AsText());
    EXPECT_STREQ(v.AsText(), "self");
}

TEST(YValue, MovedFromValueHasNoKind) {
    YValue source("moved");
    YValue target(std::move(source));
    EXPECT_STREQ(target.AsText(), "moved");
    EXPECT_EQ(source.GetKind(), YV_NONE);  // NOLINT(bugprone-use-after-move)
}

TEST(YValue, LeadingIntegerOfATextReadsLikeAtoi) {
    using vtn::foundation::ParseLeadingInt;
    EXPECT_EQ(ParseLeadingInt("12abc"), 12);
    EXPECT_EQ(ParseLeadingInt("  -5"), -5);
    EXPECT_EQ(ParseLeadingInt("abc"), 0);
    EXPECT_EQ(ParseLeadingInt(nullptr), 0);
    // Numbers too large for an int stop at its limits instead of wrapping.
    EXPECT_EQ(ParseLeadingInt("99999999999999"), 2147483647);
    EXPECT_EQ(ParseLeadingInt("-99999999999999"), -2147483647 - 1);
}
