// Number helpers of the run-time library: Trunc, Frac, Int, Round (ties to even) and Sign.
#pragma once

#include <cstdint>

// Toward zero. Values outside the 64-bit range raise EInvalidOp.
std::int64_t Trunc(double value);
// value - Int(value): keeps the sign of value.
double Frac(double value);
// Toward zero, as a real.
double Int(double value);
// To the nearest integer, halves to the even one: Round(2.5) = 2, Round(3.5) = 4, Round(-2.5) = -2.
std::int64_t Round(double value);
// -1, 0 or 1 as value is below, at or above zero: a comparison's result made plain.
inline int Sign(int value) {
    return (value > 0) - (value < 0);
}
