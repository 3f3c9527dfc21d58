/*
 * Runs tables of typed texts through the field readers and checks the verdict, the value and the
 * message. Reading has two stages: the text must first follow the number rules, then lie within
 * the limits, and each stage has its own refusal. The readers without limits have only the first
 * kind of message, which also covers values too large for the type. The last test goes the other
 * way, from values to the text shown in fields, outputs and range messages.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "document/FieldParser.h"

namespace {

// Blanks and tabs around the number are skipped, but a newline is not. A zero with a sign is
// refused although 0 and 000 pass. A number with too many digits is still a number, so it gets the
// range message and not the one for bad text.
TEST(FieldParser, IntegerFieldsReadByTheDialogRules)
{
    const struct {
        const char* text;
        bool ok;
        int value;
        const char* message;
    } cases[] = {
        {"5", true, 5, ""},
        {"  \t42 \t", true, 42, ""},
        {"0", true, 0, ""},
        {"000", true, 0, ""},
        {"5000", true, 5000, ""},
        {"+7", true, 7, ""},
        {"", false, 0, "Please enter an integer."},
        {"   ", false, 0, "Please enter an integer."},
        {"-0", false, 0, "Please enter an integer."},
        {"+0", false, 0, "Please enter an integer."},
        {"5.", false, 0, "Please enter an integer."},
        {"1e3", false, 0, "Please enter an integer."},
        {"12x", false, 0, "Please enter an integer."},
        {"1 2", false, 0, "Please enter an integer."},
        {"\n5", false, 0, "Please enter an integer."},
        {"5001", false, 0, "Please enter an integer between 0 and 5000."},
        {"-1", false, 0, "Please enter an integer between 0 and 5000."},
        {"99999999999999999999999", false, 0, "Please enter an integer between 0 and 5000."},
    };
    for (const auto& c : cases) {
        // -99 lies outside 0 to 5000, so a refused text that still wrote a value would be noticed.
        int value = -99;
        std::string message;
        EXPECT_EQ(readIntegerField(c.text, 0, 5000, value, message), c.ok) << '"' << c.text << '"';
        if (c.ok)
            EXPECT_EQ(value, c.value) << c.text;
        else {
            EXPECT_EQ(value, -99) << c.text;
            EXPECT_EQ(message, c.message) << '"' << c.text << '"';
        }
    }
    int cycles = 0;
    std::string message;
    // With a lower limit of 1, the text 0 is a proper integer and fails only on the range. The
    // upper limit itself is accepted.
    EXPECT_FALSE(readIntegerField("0", 1, 50000, cycles, message));
    EXPECT_EQ(message, "Please enter an integer between 1 and 50000.");
    EXPECT_TRUE(readIntegerField("50000", 1, 50000, cycles, message));
}

// The two ends of the double range are told apart: 1e999 overflows and counts as out of range,
// while 1e-999 underflows to zero and is refused as no number. Likewise .5 passes but .0 does not,
// and hexadecimal, inf and nan are refused although strtod would take them.
TEST(FieldParser, NumberFieldsReadByTheDialogRules)
{
    const struct {
        const char* text;
        bool ok;
        double value;
        const char* message;
    } cases[] = {
        {"0.5", true, 0.5, ""},
        {" 1 ", true, 1.0, ""},
        {"0", true, 0.0, ""},
        {"0.0", true, 0.0, ""},
        {"0e5", true, 0.0, ""},
        {".5", true, 0.5, ""},
        {"1e-3", true, 0.001, ""},
        {"5E-1", true, 0.5, ""},
        {"", false, 0, "Please enter a number."},
        {".0", false, 0, "Please enter a number."},
        {"-0", false, 0, "Please enter a number."},
        {"abc", false, 0, "Please enter a number."},
        {"0,5", false, 0, "Please enter a number."},
        {"inf", false, 0, "Please enter a number."},
        {"nan", false, 0, "Please enter a number."},
        {"0x1p-1", false, 0, "Please enter a number."},
        {"1e-999", false, 0, "Please enter a number."},
        {"1.5", false, 0, "Please enter a number between 0 and 1."},
        {"-0.1", false, 0, "Please enter a number between 0 and 1."},
        {"1e999", false, 0, "Please enter a number between 0 and 1."},
    };
    for (const auto& c : cases) {
        double value = -99;
        std::string message;
        EXPECT_EQ(readNumberField(c.text, 0.0, 1.0, value, message), c.ok) << '"' << c.text << '"';
        if (c.ok)
            EXPECT_EQ(value, c.value) << c.text;
        else
            EXPECT_EQ(message, c.message) << '"' << c.text << '"';
    }
    std::string message;
    double distance = 0;
    EXPECT_TRUE(readNumberField("10", 0.0, 10.0, distance, message));
    // The limits are inclusive: 10 passes and 10.0001, just above, does not.
    EXPECT_FALSE(readNumberField("10.0001", 0.0, 10.0, distance, message));
    EXPECT_EQ(message, "Please enter a number between 0 and 10.");
}

// The read-only fields of the phoneme information dialog read without a
// range: any int, any finite number.
TEST(FieldParser, FieldsWithoutARangeTakeAnyIntOrFiniteNumber)
{
    // On failure the value stays as it was and the message says why.
    const auto expectReads = [](const auto& cases, const auto& read, const std::string& refusal) {
        for (const auto& c : cases) {
            // Takes the type of the table's value column, int or double, so one lambda serves both
            // tables.
            decltype(c.value) value = -99;
            std::string message;
            EXPECT_EQ(read(c.text, value, message), c.ok) << '"' << c.text << '"';
            EXPECT_EQ(value, c.ok ? c.value : -99) << '"' << c.text << '"';
            EXPECT_EQ(message, c.ok ? "" : refusal) << '"' << c.text << '"';
        }
    };

    // Values just past int must be refused, not cut to 32 bits: 2147483648 would turn into
    // INT_MIN, and -9223372036854775808 would turn into a believable 0.
    const struct {
        const char* text;
        bool ok;
        int value;
    } integers[] = {
        {"2147483647", true, INT_MAX},
        {"-2147483648", true, INT_MIN},
        {" -17 ", true, -17},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"99999999999999999999", false, 0},
        {"-9223372036854775808", false, 0},
        {"-0", false, 0},
        {"1.0", false, 0},
    };
    // The readers are overloaded, so their bare names could not be passed to a generic parameter;
    // the lambda picks the overload without limits.
    expectReads(
        integers, [](std::string_view t, int& v, std::string& m) { return readIntegerField(t, v, m); },
        "Please enter an integer.");

    // With no limits to name, an overflow such as 1e999 gets the same message as text that is no
    // number.
    const struct {
        const char* text;
        bool ok;
        double value;
    } numbers[] = {
        {"-5.5", true, -5.5},
        {"1e308", true, 1e308},
        {"12345678", true, 12345678.0},
        {"1e999", false, 0},
        {"-1e999", false, 0},
        {"inf", false, 0},
        {"-0", false, 0},
        {"", false, 0},
    };
    expectReads(
        numbers, [](std::string_view t, double& v, std::string& m) { return readNumberField(t, v, m); },
        "Please enter a number.");
}

// The reading rule alone keeps the whole range of long long and saturates
// beyond it.
TEST(FieldParser, IntegerRuleReachesTheLimitsOfLongLong)
{
    // One past either end gives the end itself: -9223372036854775809 reads as LLONG_MIN. The call
    // still returns true, which lets a caller with limits report the range instead of bad text.
    const struct {
        const char* text;
        long long value;
    } cases[] = {
        {"-9223372036854775808", LLONG_MIN},
        {"-9223372036854775809", LLONG_MIN},
        {"9223372036854775807", LLONG_MAX},
        {"9223372036854775808", LLONG_MAX},
        {"-99999999999999999999999", LLONG_MIN},
    };
    for (const auto& c : cases) {
        long long value = 0;
        EXPECT_TRUE(parseIntegerField(c.text, value)) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

// The precision counts significant digits, as in %g: 123456789 at 6 becomes 1.23457e+08, and
// trailing zeros are dropped. A NaN gives nan whatever its sign, where printf may write -nan.
TEST(FieldParser, FieldsAndTextOutputsFormatLikePrintf)
{
    const struct {
        double value;
        int precision;
        const char* text;
    } cases[] = {
        {0.03, 15, "0.03"},
        {1.0, 15, "1"},
        {0.1, 15, "0.1"},
        {1.0 / 3.0, 15, "0.333333333333333"},
        {0.5, 6, "0.5"},
        {4.0, 6, "4"},
        {10.0 / 3.0, 6, "3.33333"},
        {1e-5, 6, "1e-05"},
        {123456789.0, 6, "1.23457e+08"},
        {-2.5, 6, "-2.5"},
        {std::numeric_limits<double>::quiet_NaN(), 6, "nan"},
        {-std::numeric_limits<double>::quiet_NaN(), 6, "nan"},
        {0.1, 17, "0.10000000000000001"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatGeneral(c.value, c.precision), c.text) << c.value;
    // At 17 digits this value would show as 0.029999999999999999; the field must show what a user
    // would type.
    EXPECT_EQ(formatNumberField(0.03), "0.03");
    EXPECT_EQ(formatIntegerField(-12), "-12");
    EXPECT_EQ(integerRangeMessage(0, 5000), "Please enter an integer between 0 and 5000.");
    EXPECT_EQ(numberRangeMessage(0, 10), "Please enter a number between 0 and 10.");
}

}  // namespace
