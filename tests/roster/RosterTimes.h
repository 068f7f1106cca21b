// Moments as the roster tests write them, and their comparison to the millisecond.
#pragma once

#include "platform/rtl/DateTime.h"

#include <gtest/gtest.h>

inline TDateTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    return EncodeDate(year, month, day) + EncodeTime(hour, minute, second, 0);
}

inline void ExpectSameTime(TDateTime actual, TDateTime expected) {
    EXPECT_NEAR(actual, expected, 0.5 / MSecsPerDay);
}
