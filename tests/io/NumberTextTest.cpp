// Numbers for people: the decimals asked for, rounded from the double as it
// lies, the caller's word for not-a-number, and every finite double whole.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "io/NumberText.h"

namespace {

TEST(NumberText, FixedDecimalsRoundTheDoubleAsItLies)
{
    const struct {
        double value;
        int decimals;
        const char* notANumber;
        std::string text;
    } cases[] = {
        {0.125, 2, "-", "0.12"},     // exactly half way: to the even digit
        {0.135, 2, "-", "0.14"},     // the double lies a little above 0.135
        {2.0 / 3.0, 3, "-", "0.667"},
        {2.5, 0, "-", "2"},
        {-0.0004, 3, "-", "-0.000"},
        {12.0, 1, "-", "12.0"},
        {NAN, 2, "-", "-"},
        {-NAN, 2, "nan", "nan"},
        {INFINITY, 2, "-", "inf"},
        {-INFINITY, 0, "-", "-inf"},
        // 2^200, exact, in more than 64 characters: written whole.
        {std::ldexp(1.0, 200), 3, "-", "1606938044258990275541962092341162602522202993782792835301376.000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fixedDecimals(c.value, c.decimals, c.notANumber), c.text) << c.value;
    // The largest doubles, each sign: 309 digits before the point.
    for (const double largest : {DBL_MAX, -DBL_MAX}) {
        const std::string text = fixedDecimals(largest, 2, "-");
        EXPECT_EQ(text.size(), (largest < 0 ? 1u : 0u) + 309 + 3) << text;
        EXPECT_EQ(text.substr(text.size() - 3), ".00") << text;
    }
}

}  // namespace
