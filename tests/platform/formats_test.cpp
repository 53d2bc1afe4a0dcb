/*
 * Checks the conversions between values and text in fixed formats: dates as day.month.year and
 * numbers with a decimal comma, where unreadable text yields an invalid date or a cleared ok flag.
 */
#include "platform/formats.h"

#include <gtest/gtest.h>

namespace f = tavo::platform::formats;

TEST(Formats, DatesAndTimes)
{
    EXPECT_EQ(f::dateToStr(QDate(2024, 3, 7)), "07.03.2024");
    EXPECT_EQ(f::timeToStr(QTime(9, 5, 1)), "09:05:01");
    EXPECT_EQ(f::dateTimeToStr(QDateTime(QDate(2024, 3, 7), QTime(13, 0, 2))), "07.03.2024 13:00:02");
    // A time of exactly midnight is left out, so the text no longer tells it from a bare date.
    EXPECT_EQ(f::dateTimeToStr(QDateTime(QDate(2024, 3, 7), QTime(0, 0))), "07.03.2024");
    EXPECT_EQ(f::strToDate("7.3.2024"), QDate(2024, 3, 7));
    EXPECT_EQ(f::strToDate("07.03.24"), QDate(2024, 3, 7));
    EXPECT_FALSE(f::strToDate("2024-03-07").isValid());
    EXPECT_FALSE(f::strToDate("31.02.2024").isValid());
    EXPECT_EQ(f::strToDateTime("07.03.2024 13:05"), QDateTime(QDate(2024, 3, 7), QTime(13, 5)));
    EXPECT_FALSE(f::strToDateTime("07.03.2024 25:00").isValid());
}

TEST(Formats, DecimalComma)
{
    EXPECT_EQ(f::floatToStr(1.5), "1,5");
    EXPECT_EQ(f::floatToStr(-0.25), "-0,25");
    EXPECT_EQ(f::floatToStr(3), "3");
    bool ok = false;
    EXPECT_DOUBLE_EQ(f::strToFloat("12,75", &ok), 12.75);
    EXPECT_TRUE(ok);
    // One bad character at the end fails the whole number.
    f::strToFloat("12,7x", &ok);
    EXPECT_FALSE(ok);
}
