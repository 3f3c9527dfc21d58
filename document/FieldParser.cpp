/*
 * Turns edit-field text into numbers and numbers back into text. The two parse functions decide
 * whether the text is a value at all; the readers build on them, add the range check, pick the
 * message, and write the caller's value only on success. Number bounds in messages and the
 * contents of number fields go through one formatter, so both look alike.
 */
#include "document/FieldParser.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// strtod in the "C" locale whatever the process locale is (the Qt program
// sets the user's locale at start-up).
double strtodC(const char* text, char** end)
{
    // Made on the first call and reused by later ones; strtod_l takes it as an argument, so the
    // process locale stays as it is.
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtod_l(text, end, cLocale);
}

}  // namespace

std::string integerRangeMessage(long lowest, long highest)
{
    return "Please enter an integer between " + std::to_string(lowest) + " and " +
           std::to_string(highest) + ".";
}

std::string numberRangeMessage(double lowest, double highest)
{
    return "Please enter a number between " + formatGeneral(lowest, 15) + " and " +
           formatGeneral(highest, 15) + ".";
}

bool parseIntegerField(std::string_view text, long long& value)
{
    text = trimBlanks(text);
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // Catches blank text as well as a lone sign, which also keeps text.front() below valid.
    if (digits.empty())
        return false;
    for (char c : digits)
        if (!isDigit(c))
            return false;
    long long result = 0;
    for (char c : digits) {
        const int d = c - '0';
        // Accumulate towards the sign so LLONG_MIN itself is readable.
        if (negative) {
            // The bound is tested before multiplying because signed overflow is undefined. With a
            // last digit of 8, a result of -922337203685477580 equals (LLONG_MIN + 8) / 10, so the
            // step gives LLONG_MIN exactly; a last digit of 9 makes the bound -922337203685477579
            // and the value saturates.
            if (result < (LLONG_MIN + d) / 10) {
                result = LLONG_MIN;
                break;
            }
            result = result * 10 - d;
        } else {
            if (result > (LLONG_MAX - d) / 10) {
                result = LLONG_MAX;
                break;
            }
            result = result * 10 + d;
        }
    }
    // The sign is still part of text here, so "-0" is refused while "000" reads as 0.
    if (result == 0 && text.front() != '0')
        return false;
    value = result;
    return true;
}

bool parseNumberField(std::string_view text, double& value)
{
    text = trimBlanks(text);
    if (text.empty())
        return false;
    // strtod would also take "inf", "nan" and hexadecimal; a field does not.
    bool sawDigit = false;
    for (char c : text) {
        if (isDigit(c))
            sawDigit = true;
        else if (c != '+' && c != '-' && c != '.' && c != 'e' && c != 'E')
            return false;
    }
    if (!sawDigit)
        return false;
    const std::string copy(text);
    char* end = nullptr;
    errno = 0;
    const double result = strtodC(copy.c_str(), &end);
    // The character test above lets "1e" and "1-2" through; strtod stops before their end, so they
    // are refused here.
    if (end != copy.c_str() + copy.size())
        return false;
    // An underflow reads as zero and then fails the zero rule below unless
    // the text begins with 0; an overflow reads as an infinity, which no
    // range holds.
    if (result == 0.0 && copy.front() != '0')
        return false;
    value = result;
    return true;
}

bool readIntegerField(std::string_view text, int& value, std::string& message)
{
    return readIntegerField(text, INT_MIN, INT_MAX, value, message);
}

bool readNumberField(std::string_view text, double& value, std::string& message)
{
    double result = 0.0;
    // With no range to catch it, an overflow such as "1e999" has to be refused here, and it gets
    // the same message as text that is no number.
    if (!parseNumberField(text, result) || !std::isfinite(result)) {
        message = notANumberMessage;
        return false;
    }
    value = result;
    return true;
}

bool readIntegerField(std::string_view text, int lowest, int highest, int& value,
                      std::string& message)
{
    long long result = 0;
    if (!parseIntegerField(text, result)) {
        message = notAnIntegerMessage;
        return false;
    }
    if (result < lowest || result > highest) {
        // The reader without a range passes the whole of int, so a value such as 3000000000 gets
        // the plain message there instead of one naming the bounds.
        if (lowest == INT_MIN && highest == INT_MAX)
            message = notAnIntegerMessage;
        else
            message = integerRangeMessage(lowest, highest);
        return false;
    }
    value = static_cast<int>(result);
    return true;
}

bool readNumberField(std::string_view text, double lowest, double highest, double& value,
                     std::string& message)
{
    double result = 0.0;
    if (!parseNumberField(text, result)) {
        message = notANumberMessage;
        return false;
    }
    if (!(result >= lowest && result <= highest)) {
        message = numberRangeMessage(lowest, highest);
        return false;
    }
    value = result;
    return true;
}

std::string formatIntegerField(long long value)
{
    return std::to_string(value);
}

std::string formatNumberField(double value)
{
    return formatGeneral(value, 15);
}

std::string formatGeneral(double value, int precision)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
    // to_chars writes no terminating zero, so the length comes from result.ptr. At 15 digits 0.1 +
    // 0.2 gives "0.3", and a long result such as -1.23456789012345e-308 takes 22 characters.
    return std::string(buffer, result.ptr);
}
