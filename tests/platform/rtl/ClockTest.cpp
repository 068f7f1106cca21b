/*
 * Checks the clock functions against a TManualClock installed by a TClockScope, then the system
 * clock, and last the conversion of doubles to whole numbers.
 */
#include "platform/rtl/Clock.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Math.h"

#include <gtest/gtest.h>

TEST(RtlClock, ManualClockMovesOnlyWhenAdvanced) {
    TManualClock clock(EncodeDate(2026, 3, 2) + EncodeTime(23, 59, 59, 0), 5000);
    TClockScope scope(clock);
    EXPECT_EQ(GetTickCount(), 5000u);
    EXPECT_EQ(Now(), EncodeDate(2026, 3, 2) + EncodeTime(23, 59, 59, 0));
    int advanced = 0;
    clock.OnAdvance = [&](TManualClock&) { ++advanced; };
    // Many small steps add up exactly, across midnight.
    for (int i = 0; i < 1500; ++i)
        clock.Advance(1);
    // 1500 steps of 1 ms take 23:59:59.000 to 00:00:00.500 the next day and the ticks from 5000 to
    // 6500.
    EXPECT_EQ(advanced, 1500);
    EXPECT_EQ(GetTickCount(), 6500u);
    EXPECT_EQ(Date(), EncodeDate(2026, 3, 3));
    EXPECT_EQ(Time(), EncodeTime(0, 0, 0, 500));
    // Setting the date, even backwards, leaves the tick count alone.
    clock.SetNow(EncodeDate(1999, 12, 31));
    EXPECT_EQ(Now(), EncodeDate(1999, 12, 31));
    EXPECT_EQ(GetTickCount64(), 6500u);
}

TEST(RtlClock, ScopePutsThePreviousClockBack) {
    TManualClock outer(EncodeDate(2001, 1, 1)), inner(EncodeDate(2002, 2, 2));
    TClockScope outerScope(outer);
    {
        TClockScope innerScope(inner);
        EXPECT_EQ(Date(), EncodeDate(2002, 2, 2));
    }
    EXPECT_EQ(Date(), EncodeDate(2001, 1, 1));
}

TEST(RtlClock, SystemClockTicksNeverGoBack) {
    TSystemClock clock;
    const auto first = clock.Ticks();
    // Two readings may fall in the same tick, so equality is allowed.
    EXPECT_GE(clock.Ticks(), first);
    EXPECT_GT(clock.Now(), EncodeDate(2020, 1, 1));
}

TEST(RtlMath, TruncFracRound) {
    struct Case {
        double value;
        std::int64_t trunc, round;
        double frac;
    };
    // Round takes halves to the even neighbour (2.5 to 2, 3.5 to 4), Trunc cuts towards zero, and
    // Frac keeps the sign.
    const Case cases[] = {
        {2.5, 2, 2, 0.5},     {3.5, 3, 4, 0.5},
        {-2.5, -2, -2, -0.5}, {-3.5, -3, -4, -0.5},
        {2.4, 2, 2, 0.4},     {-2.6, -2, -3, -0.6},
        {0.0, 0, 0, 0.0},     {1e15 + 0.5, 1000000000000000, 1000000000000000, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Trunc(c.value), c.trunc);
        EXPECT_EQ(Round(c.value), c.round);
        EXPECT_NEAR(Frac(c.value), c.frac, 1e-9);
    }
    // 1e19 is beyond the 64-bit integer limit of about 9.22e18.
    EXPECT_THROW(Trunc(1e19), EInvalidOp);
    EXPECT_THROW(Round(-1e300), EInvalidOp);
}
