#pragma once

#include <string>
#include <string_view>

// Reading and writing the values of dialog edit fields, shared by the Qt
// dialogs and the runner's `set` command so both accept exactly the same text
// and say exactly the same thing when they refuse it. Nothing here looks at
// the C locale: a decimal point is always '.'.
//
// Reading rules (the same for every field):
//   - blanks and tabs before and after the value are allowed, nothing else;
//   - an integer field holds an optional sign and decimal digits;
//   - a number field holds a decimal number ("0.5", ".5", "1e-3", "-2");
//     no hexadecimal, no "inf" or "nan";
//   - a value that reads as zero is refused unless its text (after the
//     leading blanks) begins with the digit 0: "", ".0", "-0" and "+0" fail.
// Ranges are inclusive at both ends. An integer too large to hold reads as
// out of range, not as "not an integer".

// The messages, exactly as the user sees them.
inline constexpr const char* notAnIntegerMessage = "Please enter an integer.";
inline constexpr const char* notANumberMessage = "Please enter a number.";

// "Please enter an integer between 0 and 5000." (bounds written as "%ld").
std::string integerRangeMessage(long lowest, long highest);
// "Please enter a number between 0 and 1." (bounds written as "%.*g", 15 digits).
std::string numberRangeMessage(double lowest, double highest);

// The reading rule alone. False means the text is not an integer / a number.
// An integer beyond the range of long long saturates to its limit.
bool parseIntegerField(std::string_view text, long long& value);
bool parseNumberField(std::string_view text, double& value);

// Reading with no range (the read-only fields of the phoneme information
// dialog). On failure message holds the text to show and value is untouched.
bool readIntegerField(std::string_view text, int& value, std::string& message);
bool readNumberField(std::string_view text, double& value, std::string& message);

// Reading and range check. On failure message holds the text to show and
// value is untouched.
bool readIntegerField(std::string_view text, int lowest, int highest, int& value,
                      std::string& message);
bool readNumberField(std::string_view text, double lowest, double highest, double& value,
                     std::string& message);

// What a field shows: integers as "%d", numbers as "%.*g" at 15 significant
// digits (0.03 shows as "0.03", 1.0 as "1").
std::string formatIntegerField(long long value);
std::string formatNumberField(double value);

// "%.*g" with the given precision, written independently of the locale;
// "nan" for any not-a-number (never "-nan"), "inf" / "-inf" for infinities.
std::string formatGeneral(double value, int precision);
