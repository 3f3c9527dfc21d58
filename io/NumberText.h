#pragma once

#include <string>
#include <string_view>

// A number for people to read, with a fixed count of decimals (0.125 with 2
// is "0.13" or "0.12" as the double lies), '.' whatever the locale; the
// tables write theirs with tsvNumber instead, shortest and exact. What stands
// for not-a-number is the caller's ("-" in a summary, "nan" where the runner
// always said so); infinities read "inf" and "-inf". Any finite double is
// written in full.
std::string fixedDecimals(double value, int decimals, std::string_view notANumber);
