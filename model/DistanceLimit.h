#pragma once

#include <cmath>
#include <limits>

// "Closer than the limit" for a distance computed as std::sqrt(squared):
// decides std::sqrt(squared) < limit bit for bit as the square root and the
// comparison decide it, but takes the square root only for the few squared
// distances that lie within a hair of limit * limit.
//
// Why that is exact: the square root is correctly rounded, so with u = 2^-53,
// sqrt(x)(1 - u) <= fl(sqrt(x)) <= sqrt(x)(1 + u), and fl(c * c) lies within
// c*c(1 +- u). For c between 2^-400 and 2^400 everything stays a normal
// number, and the margin m = 2^-40 dwarfs the rounding:
//   x < fl(fl(c*c)(1 - m))  gives  fl(sqrt(x)) <= c(1+u)^2 (1 - m/2) < c,
//   x > fl(fl(c*c)(1 + m))  gives  fl(sqrt(x)) >= c(1-u)^2 (1 + m/2 - m*m/8) > c.
// Between the two bounds (about 2^-39 of c*c wide) the square root decides.
// A limit outside that range or NaN, and a squared distance that is negative
// or NaN, are left to the square root too; an infinite limit has every finite
// distance closer, and a limit of zero or less none.
class DistanceLimit {
public:
    constexpr explicit DistanceLimit(double limit) : limit(limit)
    {
        constexpr double smallest = 0x1p-400;
        constexpr double largest = 0x1p400;
        constexpr double margin = 0x1p-40;
        if (limit >= smallest && limit <= largest) {
            const double square = limit * limit;
            lower = square * (1.0 - margin);
            upper = square * (1.0 + margin);
        } else if (limit == std::numeric_limits<double>::infinity()) {
            // Every finite distance is closer; an infinite one meets the
            // square root.
            lower = limit;
            upper = limit;
        } else if (limit <= 0.0) {
            // Every squared distance but -inf and NaN lies above upper; those
            // two meet the square root, which says no as well.
            lower = -std::numeric_limits<double>::infinity();
            upper = -std::numeric_limits<double>::infinity();
        }
    }

    // std::sqrt(squared) < limit.
    constexpr bool closer(double squared) const
    {
        if (squared < lower && squared >= 0.0)
            return true;
        if (squared > upper)
            return false;
        return std::sqrt(squared) < limit;
    }

    constexpr double value() const { return limit; }

private:
    double limit;
    // Without a usable square, every squared distance meets the square root.
    double lower = -std::numeric_limits<double>::infinity();
    double upper = std::numeric_limits<double>::infinity();
};
