// Currency: a fixed-point amount, a 64-bit integer scaled by 10,000 (four decimals exact).
#pragma once

#include <compare>
#include <cstdint>

struct Currency {
    static constexpr std::int64_t Scale = 10000;
    std::int64_t Scaled = 0;

    // Rounds to the nearest ten-thousandth, halves to even; raises EInvalidOp out of range.
    static Currency FromDouble(double value);
    static constexpr Currency FromScaled(std::int64_t scaled) { return Currency{scaled}; }
    double ToDouble() const { return static_cast<double>(Scaled) / Scale; }

    friend constexpr auto operator<=>(const Currency&, const Currency&) = default;
    friend constexpr Currency operator+(Currency a, Currency b) { return Currency{a.Scaled + b.Scaled}; }
    friend constexpr Currency operator-(Currency a, Currency b) { return Currency{a.Scaled - b.Scaled}; }
};
