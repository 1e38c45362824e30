// Day numbers and date texts. A day number is a signed 16-bit count of days with day 1 =
// 1 January 1980 (earlier dates negative); 1900 counts as a leap year. -32768 means no
// valid date.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kalmira::console {

inline constexpr int kNoDate = -32768;
inline constexpr int kFirstShownDay = -29219;  // 01-01-1900
inline constexpr int kLastShownDay = 31368;    // 11-17-2065

// Month, day, year (six or eight digits, each optionally preceded by one "/" or "-"
// and then one ".") to a day number; -32768 when the text is not such a date.
int DateToDay(std::string_view text);

// "MM-DD-YYYY", or ten "%" outside -29219..31368.
std::string DayToDate(int day);

// Day-first text (at most 10 characters) to a day number; -32768 when invalid.
int DmyToDay(std::string_view text);

// "DD-MM-YYYY", or ten "%" outside -29219..31368.
std::string DayToDmy(int day);

// Today's date from the platform clock, as "MM-DD-YYYY" and as a day number.
std::string TodayText();
int TodayDay();
// Today's day number from the system clock, for the command-line modes that run without
// a platform.
int ClockToday();

}  // namespace kalmira::console
