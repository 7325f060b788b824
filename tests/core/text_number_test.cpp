#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>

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
};

// Beyond the float range, infinities included, results clamp to the limits.
const Float_case clamp_cases[] = {
    {"1e39", FLT_MAX},      {"-1e39", -FLT_MAX},   {"1e400", FLT_MAX},
    {"-1e400", -FLT_MAX},   {"inf", FLT_MAX},      {"-Infinity", -FLT_MAX},
    {"3.40282357e38", FLT_MAX},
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
    EXPECT_TRUE(std::isnan(text_to_float("nan")));
}

}  // namespace
