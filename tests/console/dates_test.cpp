/*
 * Checks the conversions between date text and a day number in which 01-01-1980 is day 1, with
 * earlier days at zero and below. Tables of fixed dates pin down parsing and its refusals, then a
 * sweep sends day numbers out to text and back in both month-first and day-first order. The last
 * test reads the current date through an installed platform.
 */
#include "console/dates.h"

#include <gtest/gtest.h>

#include <string>

#include "console/platform.h"
#include "console/scripted_platform.h"

namespace kalmira::console {
namespace {

struct DateCase {
  const char* text;
  int day;
};

TEST(DateToDay, Calendar) {
  // Day numbers count 1900 as a leap year: 80 years of 365 days plus 20 leap days put 01-01-1900
  // at 1 - 29220 = -29219, and 02-29-1900 gets a number of its own.
  const DateCase cases[] = {
      {"01-01-1980", 1},
      {"12-31-1979", 0},
      {"03-01-1980", 61},
      {"01-01-1900", -29219},
      {"02-29-1900", -29160},
      {"03-01-1900", -29159},
      {"01-01-2000", 7306},
      {"11-17-2065", 31368},
      {"11-18-2065", 31369},
      {"12-31-2065", 31412},
      // years before 1980: the quotient truncates toward zero
      {"01-01-1977", -1094},
      {"12-31-1976", -1095},
      {"01-01-1976", -1460},
      {"01-01-1973", -2555},
      {"12-31-1972", -2556},
      // the month's real length is not checked
      {"02-30-1995", 5540},
      {"03-02-1995", 5540},
      // separators and two-digit years
      {"12-31-95", 5844},
      {"12/31/1995", 5844},
      {"12.31.95", 5844},
      {"123195", 5844},
      {"12-.31/.95", 5844},
      {"12-31-1995 and more", 5844},
      // failures
      {"13-01-1995", kNoDate},
      {"00-10-1995", kNoDate},
      {"12-32-1995", kNoDate},
      {"12-00-1995", kNoDate},
      {"12-31-2066", kNoDate},
      {"12-31-1899", kNoDate},
      {"", kNoDate},
      {"12-31-", kNoDate},
      {"12-31-9", kNoDate},
      {"12-31-199", kNoDate},
      {"12-31-95 ", kNoDate},  // a third year character asks for a fourth
      {"1231", kNoDate},
      {"--12-31-95", kNoDate},
      {"ab-cd-efgh", kNoDate},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DateToDay(c.text), c.day) << c.text;
  }
}

TEST(DateToDay, CharactersAreNotCheckedForDigits) {
  // "1<" is month 1 * 10 + 12 = 22: refused. "0<" is month 12.
  EXPECT_EQ(DateToDay("0<-31-1995"), DateToDay("12-31-1995"));
  EXPECT_EQ(DateToDay("1<-01-1995"), kNoDate);
  // Two-digit years outside 1900-2065 made of other characters are refused, not wrapped.
  EXPECT_EQ(DateToDay("01-01-\xff\xff"), kNoDate);
  // '!' stands 15 below '0', so the pair makes -15 * 10 - 15 = -165, far before 1900.
  EXPECT_EQ(DateToDay("01-01-!!"), kNoDate);
  EXPECT_EQ(DateToDay(std::string(3, '\0')), kNoDate);
  EXPECT_EQ(DateToDay(std::string(255, '9')), kNoDate);
}

TEST(DayToDate, IsTheInverseOverItsRange) {
  EXPECT_EQ(DayToDate(7306), "01-01-2000");
  EXPECT_EQ(DayToDate(1), "01-01-1980");
  EXPECT_EQ(DayToDate(0), "12-31-1979");
  EXPECT_EQ(DayToDate(-29160), "02-29-1900");
  EXPECT_EQ(DayToDate(-29219), "01-01-1900");
  EXPECT_EQ(DayToDate(31368), "11-17-2065");
  // Parsing reaches 12-31-2065, day 31412, but showing stops at 31368, so 31369 already gives the
  // ten percent signs.
  for (int day : {31369, -29220, -32768, 32767}) {
    EXPECT_EQ(DayToDate(day), "%%%%%%%%%%") << day;
    EXPECT_EQ(DayToDmy(day), "%%%%%%%%%%") << day;
  }
  // ASSERT stops at the first day that fails, which keeps one broken rule from reporting tens of
  // thousands of days.
  for (int day = kFirstShownDay; day <= kLastShownDay; ++day) {
    const std::string text = DayToDate(day);
    ASSERT_EQ(DateToDay(text), day) << text;
    ASSERT_EQ(DmyToDay(DayToDmy(day)), day) << DayToDmy(day);
  }
}

// Text past ten characters is refused here, whereas DateToDay accepts "12-31-1995 and more".
TEST(DmyToDay, ExchangesDayAndMonth) {
  EXPECT_EQ(DmyToDay("31-12-1999"), DateToDay("12-31-1999"));
  EXPECT_EQ(DmyToDay("311299"), DateToDay("123199"));
  EXPECT_EQ(DmyToDay("31/12/99"), DateToDay("12/31/99"));
  EXPECT_EQ(DayToDmy(7306), "01-01-2000");
  EXPECT_EQ(DayToDmy(-29160), "29-02-1900");
  EXPECT_EQ(DmyToDay("31-12-19999"), kNoDate);  // longer than 10
  EXPECT_EQ(DmyToDay(""), kNoDate);
  EXPECT_EQ(DmyToDay("3-"), kNoDate);
  EXPECT_EQ(DmyToDay("31-1"), kNoDate);
  EXPECT_EQ(DmyToDay("12-31-1999"), kNoDate);  // month 31
}

TEST(Today, ComesFromThePlatformClock) {
  ScriptedPlatform platform;
  platform.SetToday(1995, 12, 31);
  SetPlatform(&platform);
  EXPECT_EQ(TodayText(), "12-31-1995");
  EXPECT_EQ(TodayDay(), 5844);
  // The platform is a local object, so the global pointer must be cleared before it goes out of
  // scope. The checks above use EXPECT, so a failed one still reaches this line.
  SetPlatform(nullptr);
}

}  // namespace
}  // namespace kalmira::console
