// Decimal numbers in files read and write the same whatever the desktop's language: under a
// comma-decimal locale the C library's own printf and strtod would write "1,500000" and read
// "1.500000" as 1.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "foundation/profile/NumberText.h"
#include "foundation/profile/YProfile.h"
#include "foundation/profile/tests/TempFolder.h"
#include "tests/LocaleScope.h"

using vtn::foundation::FormatFixed;
using vtn::foundation::ParseDecimal;
using vtn::foundation::ParseFloatDecimal;
using vtn::testsupport::LocaleScope;

namespace {

class InLocale : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        ASSERT_TRUE(locale.Ok()) << GetParam() << " could not be set";
        // The locale really took: the C library's own printf follows it.
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 1.5);
        EXPECT_STREQ(text, GetParam() == "C" ? "1.5" : "1,5");
    }
    LocaleScope locale{GetParam()};
};

TEST_P(InLocale, FixedTextsHaveAPoint) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {0.5, 6, "0.500000"},
        {-2.25, 1, "-2.2"},  // halfway ties go to the even digit, as printf rounds
        {7.45, 1, "7.5"},    // 7.45 is a little above 7.45 as a double
        {16777215.0, 6, "16777215.000000"},
        {1e20, 0, "100000000000000000000"},
        {-0.0, 2, "-0.00"},
        {2.5, -3, "2"},  // no decimals below zero
        {inf, 6, "inf"},
        {-inf, 1, "-inf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFixed(c.value, c.decimals), c.text) << c.value << " " << c.decimals;
}

TEST_P(InLocale, DecimalsReadAsTheCLocaleReadsThem) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* text;
        double value;
        int used;  // characters taken
    } cases[] = {
        {"1.500000f", 1.5, 8}, {" \t-0.25", -0.25, 7}, {"+3", 3.0, 2},
        {"1,5", 1.0, 1},  // a comma ends the number in every locale
        {"1.5e3x", 1500.0, 5}, {".5", 0.5, 2},         {"0x1.8p1", 3.0, 7},
        {"1e999", inf, 5},     {"-1e999", -inf, 6},    {"1e-999", 0.0, 6},
        {"infinity", inf, 8},  {"--5", 0.0, 0},        {"abc", 0.0, 0},
        {"", 0.0, 0},
    };
    for (const auto& c : cases) {
        const char* end = nullptr;
        EXPECT_EQ(ParseDecimal(c.text, &end), c.value) << c.text;
        EXPECT_EQ(end - c.text, c.used) << c.text;
    }
    EXPECT_TRUE(std::isnan(ParseDecimal("nan")));
    EXPECT_EQ(ParseDecimal(nullptr), 0.0);
    // Straight to a float, not through a double: the two roundings would differ here.
    EXPECT_EQ(ParseFloatDecimal("1.00000005960464477539062501"), 1.00000011920928955078125f);
    EXPECT_EQ(ParseFloatDecimal("7.4"), 7.4f);
    EXPECT_EQ(ParseFloatDecimal("1e39"), std::numeric_limits<float>::infinity());
}

// A settings profile read, changed and written under the locale keeps its numbers byte for
// byte as the C locale writes them.
TEST_P(InLocale, AProfileKeepsItsNumbers) {
    vtn::foundation::test::TempFolder dir;
    const std::string text =
        "[Info]\r\nTransitionDelay = 1.500000f\r\nGain = -0.125000\r\nCount = 3\r\n"
        "Size = (2, 3)\r\n\r\n\r\n";
    dir.Write("in.ini", text);
    YProfile profile;
    ASSERT_EQ(profile.LoadFromFile(dir.Path("in.ini").c_str(), 0), 1);
    float delay = 0.0f;
    double gain = 0.0;
    ASSERT_TRUE(profile.GetFloat("Info", "TransitionDelay", delay));
    ASSERT_TRUE(profile.GetDouble("Info", "Gain", gain));
    EXPECT_EQ(delay, 1.5f);
    EXPECT_EQ(gain, -0.125);

    // Written back through the typed setters, the file is what it was.
    profile.SetFloat("Info", "TransitionDelay", delay);
    profile.SetDouble("Info", "Gain", gain);
    ASSERT_EQ(profile.WriteFile(dir.Path("out.ini").c_str()), 1);
    EXPECT_EQ(dir.Read("out.ini"), text);

    profile.SetFloat("Info", "TransitionDelay", 2.75f);
    EXPECT_EQ(profile.GetText("Info", "TransitionDelay"), "2.750000f");
    EXPECT_EQ(YProfile::FormatValueText(YValue(0.1)), "0.100000");
    EXPECT_EQ(YProfile::ParseValueText("4.5f").AsFloat(), 4.5f);
}

INSTANTIATE_TEST_SUITE_P(Locales, InLocale, ::testing::ValuesIn(vtn::testsupport::TestLocales()),
                         [](const auto& info) {
                             std::string name = info.param.substr(0, info.param.find('.'));
                             return name;
                         });

}  // namespace
