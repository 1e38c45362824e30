#include "console/dates.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <utility>

#include "console/platform.h"

namespace kalmira::console {
namespace {

constexpr int kCumulative[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
constexpr int kFirstYear = 1900;
constexpr int kLastYear = 2065;

// Day number of a date whose parts have passed the checks (month 1-12, day 1-31, year
// 1900-2065). The quotient truncates toward zero, as C++'s own division does.
int DayNumber(int year, int month, int day) {
  const int y = year - 1900;
  const int q = y >= 80 ? (y - 77) / 4 : (y - 80) / 4;
  int n = (y - 80) * 365 + q + kCumulative[month - 1] + day;
  if (y % 4 == 0 && month > 2) ++n;
  return n;
}

const std::string kNoDateText(10, '%');

}  // namespace

int DateToDay(std::string_view text) {
  std::size_t p = 0;
  // Next digit: one "/" or "-" and then one "." are skipped before it. The character is
  // taken as its code minus that of "0" without a check that it is a digit.
  auto digit = [&](int& value) {
    if (p < text.size() && (text[p] == '/' || text[p] == '-')) ++p;
    if (p < text.size() && text[p] == '.') ++p;
    if (p >= text.size()) return false;
    value = static_cast<unsigned char>(text[p]) - '0';
    ++p;
    return true;
  };
  int a = 0, b = 0;
  if (!digit(a) || !digit(b)) return kNoDate;
  const int month = a * 10 + b;
  if (month < 1 || month > 12) return kNoDate;
  if (!digit(a) || !digit(b)) return kNoDate;
  const int day = a * 10 + b;
  if (day < 1 || day > 31) return kNoDate;
  if (!digit(a) || !digit(b)) return kNoDate;
  int year = 0;
  if (p >= text.size()) {
    year = 1900 + a * 10 + b;
  } else {
    int c = 0, d = 0;
    if (!digit(c) || !digit(d)) return kNoDate;
    year = a * 1000 + b * 100 + c * 10 + d;
  }
  // Two-digit years are checked as well: other characters than digits could otherwise
  // give a year whose day number does not fit in 16 bits.
  if (year < kFirstYear || year > kLastYear) return kNoDate;
  return DayNumber(year, month, day);
}

std::string DayToDate(int day) {
  if (day < kFirstShownDay || day > kLastShownDay) return kNoDateText;
  // The year and month from an estimate, moved to the last whose first day is not after
  // the day (a report formats a date for every line).
  int year = std::clamp(kFirstYear + (day - DayNumber(kFirstYear, 1, 1)) * 4 / 1461, kFirstYear, kLastYear);
  while (year > kFirstYear && DayNumber(year, 1, 1) > day) --year;
  while (year < kLastYear && DayNumber(year + 1, 1, 1) <= day) ++year;
  int month = std::clamp((day - DayNumber(year, 1, 1)) / 31 + 1, 1, 12);
  while (month > 1 && DayNumber(year, month, 1) > day) --month;
  while (month < 12 && DayNumber(year, month + 1, 1) <= day) ++month;
  const int dom = day - DayNumber(year, month, 1) + 1;
  char buf[10];
  auto two = [](char* at, int v) {
    at[0] = static_cast<char>('0' + v / 10 % 10);
    at[1] = static_cast<char>('0' + v % 10);
  };
  two(buf, month);
  buf[2] = '-';
  two(buf + 3, dom);
  buf[5] = '-';
  two(buf + 6, year / 100);
  two(buf + 8, year % 100);
  return std::string(buf, 10);
}

int DmyToDay(std::string_view text) {
  if (text.size() > 10 || text.size() < 3) return kNoDate;
  std::string t(text);
  if (static_cast<unsigned char>(t[2]) < '0') {
    if (t.size() < 5) return kNoDate;
    std::swap(t[0], t[3]);
    std::swap(t[1], t[4]);
  } else {
    if (t.size() < 4) return kNoDate;
    std::swap(t[0], t[2]);
    std::swap(t[1], t[3]);
  }
  return DateToDay(t);
}

std::string DayToDmy(int day) {
  std::string t = DayToDate(day);
  std::swap(t[0], t[3]);
  std::swap(t[1], t[4]);
  return t;
}

std::string TodayText() {
  int y = 0, m = 0, d = 0;
  CurrentPlatform().Today(y, m, d);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", m, d, y);
  return buf;
}

int TodayDay() { return DateToDay(TodayText()); }

int ClockToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
  return DateToDay(buf);
}

}  // namespace kalmira::console
