// Real-number helpers; conversions check the range first, since an out-of-range conversion
// to an integer is undefined in C++ (the class library raises an invalid-operation error).
#include "platform/rtl/Math.h"

#include "platform/rtl/Exceptions.h"

#include <cmath>

namespace {

std::int64_t ToInt64(double integral) {
    // 2^63 is exactly representable; every double below it and at or above -2^63 fits.
    if (!(integral >= -9223372036854775808.0 && integral < 9223372036854775808.0))
        throw EInvalidOp("Invalid floating point operation");
    return static_cast<std::int64_t>(integral);
}

} // namespace

std::int64_t Trunc(double value) {
    return ToInt64(std::trunc(value));
}

double Frac(double value) {
    return value - std::trunc(value);
}

double Int(double value) {
    return std::trunc(value);
}

std::int64_t Round(double value) {
    const double floor = std::floor(value);
    const double diff = value - floor;
    double nearest = diff < 0.5   ? floor
                     : diff > 0.5 ? floor + 1
                                  : (std::fmod(floor, 2.0) == 0 ? floor : floor + 1);
    return ToInt64(nearest);
}
