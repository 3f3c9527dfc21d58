#include "io/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>

std::string fixedDecimals(double value, int decimals, std::string_view notANumber)
{
    if (std::isnan(value))
        return std::string(notANumber);
    // Room for the largest double (309 digits before the point), its sign,
    // the point and the decimals (six when none are asked for), so that even
    // a damaged file's 1e300 is written whole instead of cut off.
    std::string text(static_cast<std::size_t>(311 + std::max(decimals, 6)), '\0');
    const auto r = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, decimals);
    text.resize(static_cast<std::size_t>(r.ptr - text.data()));
    return text;
}
