#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/text_number.h"

namespace {

struct Int_case {
    const char* text;
    int value;
};

// Texts whose value fits an int convert exactly as atoi does.
const Int_case atoi_cases[] = {
    {"12abc", 12},       {"abc", 0},  {"", 0},     {"  -42", -42}, {"+7", 7},
    {"\t\n\v\f\r 5", 5}, {"007", 7},  {"0x1A", 0}, {"1e3", 1},     {"- 5", 0},
    {"--5", 0},          {"1.9", 1},  {"-0", 0},
    {"2147483647", INT_MAX}, {"-2147483648", INT_MIN},
};

const Int_case overflow_cases[] = {
    {"2147483648", INT_MAX},
    {"-2147483649", INT_MIN},
    {"99999999999999999999999999", INT_MAX},
    {"-99999999999999999999999999", INT_MIN},
    {"4294967296", INT_MAX},
    // 19 digits: past every long long the plain path may take.
    {"9999999999999999999", INT_MAX},
};

TEST(Text_number_int, matches_atoi)
{
    for (const auto& c : atoi_cases) {
        EXPECT_EQ(text_to_int(c.text), c.value) << c.text;
        EXPECT_EQ(text_to_int(c.text), std::atoi(c.text)) << c.text;
    }
}

TEST(Text_number_int, overflow_clamps)
{
    for (const auto& c : overflow_cases)
        EXPECT_EQ(text_to_int(c.text), c.value) << c.text;
}

TEST(Text_number_int, stops_at_embedded_nul)
{
    // The explicit length 5 carries the text past the NUL. The literal is split because \034 would
    // be read as a single octal escape.
    EXPECT_EQ(text_to_int(std::string("12\0" "34", 5)), 12);
}

struct Float_case {
    const char* text;
    float value;
};

const Float_case atof_cases[] = {
    {"0.15", 0.15f},  {"1e3", 1000.0f},  {"-2.5x", -2.5f}, {"abc", 0.0f},
    {"", 0.0f},       {"  .5", 0.5f},    {"0x10", 16.0f},  {"1,5", 1.0f},
    {"1e-50", 0.0f},  {"3.4028234e38", FLT_MAX}, {"-1.17549435e-38", -FLT_MIN},
    // Exactly halfway between two floats: only the double of one correctly
    // rounded division settles on the even neighbour.
    {"961733.78125", 961733.75f},
    // A written infinity is one, in every spelling atof takes.
    {"inf", HUGE_VALF},      {"-inf", -HUGE_VALF},   {"INF", HUGE_VALF},
    {"-Infinity", -HUGE_VALF}, {"+infinityx", HUGE_VALF},
};

// Finite values beyond the float range clamp to its limits, also those
// beyond the double range, which strtod reads as infinities.
const Float_case clamp_cases[] = {
    {"1e39", FLT_MAX},      {"-1e39", -FLT_MAX},   {"1e400", FLT_MAX},
    {"-1e400", -FLT_MAX},   {"0x1p2000", FLT_MAX}, {"3.40282357e38", FLT_MAX},
};

TEST(Text_number_float, matches_atof_rounded_to_float)
{
    for (const auto& c : atof_cases) {
        EXPECT_EQ(text_to_float(c.text), c.value) << c.text;
        EXPECT_EQ(text_to_float(c.text), static_cast<float>(std::atof(c.text))) << c.text;
    }
}

TEST(Text_number_float, out_of_range_clamps)
{
    for (const auto& c : clamp_cases)
        EXPECT_EQ(text_to_float(c.text), c.value) << c.text;
    for (const char* text : {"nan", "-NaN", "nan(12)"})
        EXPECT_TRUE(std::isnan(text_to_float(text))) << text;
}

// Random texts of the forms maps and configurations hold, and their near
// misses: every one converts to the same bits as the C library's reading.
TEST(Text_number, random_decimals_convert_as_the_c_library_does)
{
    // The fixed seed makes each run produce the same texts, so a failure can be repeated.
    std::uint32_t state = 2024;
    auto next = [&state](std::uint32_t range) {
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so they are shifted away
        // before the remainder is taken.
        return (state >> 8) % range;
    };
    // The empty ending is listed three times to make plain numbers more frequent.
    const char* const endings[] = {"", "", "", ")", "x", "e", "e3", "E-2", ".5", "1e40", " 7"};
    for (int i = 0; i < 200000; ++i) {
        std::string text;
        const std::uint32_t sign = next(4);
        if (sign == 1)
            text += '-';
        else if (sign == 2)
            text += '+';
        // Either count can be 0, which yields texts such as ".5", "7." or a lone sign.
        const std::uint32_t whole = next(12), fraction = next(12);
        for (std::uint32_t d = 0; d < whole; ++d)
            text += char('0' + next(10));
        if (next(3) != 0) {
            text += '.';
            for (std::uint32_t d = 0; d < fraction; ++d)
                text += char('0' + next(10));
        }
        text += endings[next(sizeof endings / sizeof endings[0])];
        // Beyond the float range the result clamps (out_of_range_clamps).
        const double read = std::strtod(text.c_str(), nullptr);
        // Clamping happens in double, before the cast, because casting a value beyond the float
        // range is undefined.
        const float expected = static_cast<float>(read > FLT_MAX ? FLT_MAX : read < -FLT_MAX ? -FLT_MAX : read);
        const float got = text_to_float(text);
        // Comparing bytes tells -0 from 0, which == would treat as equal.
        ASSERT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << text << ": " << got << " for " << expected;
        // Up to eleven digits, or twelve with an ending, overflow an int but fit a long long, so
        // this side can be clamped afterwards.
        const long long whole_value = std::strtoll(text.c_str(), nullptr, 10);
        const int expected_int = whole_value > INT_MAX ? INT_MAX : whole_value < INT_MIN ? INT_MIN : int(whole_value);
        ASSERT_EQ(text_to_int(text), expected_int) << text;
    }
}

}  // namespace
