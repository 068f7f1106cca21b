// Real-number helpers of the run-time library: Trunc, Frac, Int and Round (ties to even).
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
