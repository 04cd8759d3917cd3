/*
 * Reads the local clock into a MailDateTime and works out the zone's +-hhmm offset by comparing
 * local wall time with UTC. Formats a Date header value from a time and an offset, taking the
 * weekday from the count of days since 1970-01-01.
 */
#include "mail/mail_date.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include "common/strformat.h"

namespace {

constexpr const char* kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

int64_t DaysSinceEpoch(int year, int month, int day) {
  using namespace std::chrono;
  return sys_days(std::chrono::year(year) / std::chrono::month(static_cast<unsigned>(month)) /
                  std::chrono::day(static_cast<unsigned>(day)))
      .time_since_epoch()
      .count();
}

}  // namespace

MailDateTime LocalMailDateTime(int* zoneOffset) {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  std::tm local{};
  {
    // localtime hands out one shared buffer; copy it out under a lock.
    static std::mutex localTimeLock;
    std::lock_guard<std::mutex> hold(localTimeLock);
    // If localtime fails, local stays zero-filled.
    if (const std::tm* found = std::localtime(&seconds)) local = *found;
  }
  MailDateTime time;
  time.year = local.tm_year + 1900;
  time.month = local.tm_mon + 1;
  time.day = local.tm_mday;
  time.hour = local.tm_hour;
  time.minute = local.tm_min;
  time.second = local.tm_sec;
  time.millisecond = static_cast<int>(
      duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  // The local wall-clock time read as if it were UTC, minus the real UTC
  // time, is the zone's distance from UTC (daylight saving included).
  const int64_t localAsUtc = DaysSinceEpoch(time.year, time.month, time.day) * 86400 +
                             time.hour * 3600 + time.minute * 60 + time.second;
  // In a zone five hours west this is -18000 seconds, which gives a bias of 300 minutes and an
  // offset of -500.
  const int64_t aheadOfUtc = localAsUtc - static_cast<int64_t>(seconds);
  *zoneOffset = ZoneOffsetFromBias(static_cast<int>(-aheadOfUtc / 60));
  return time;
}

int ZoneOffsetFromBias(int biasMinutes) {
  // The hours become hundreds and the minutes stay as they are, both taking the sign from the
  // bias: -345 gives 45 + 500 = 545.
  return -(biasMinutes % 60) - (biasMinutes / 60) * 100;
}

std::string FormatMailDate(const MailDateTime& time, int zoneOffset) {
  const int64_t days = DaysSinceEpoch(time.year, time.month, time.day);
  // Adding 11 rather than 4 keeps the sum positive for days before 1970: day -1 gives (-1 + 11) %
  // 7 = 3, which is Wednesday.
  const int weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  const int monthIndex = (time.month >= 1 && time.month <= 12) ? time.month - 1 : 0;
  // %4.4d zero-pads the absolute offset to four digits, so 530 is written +0530; the hour and the
  // day are not padded.
  return StrFormat("%s, %d %s %04d %d:%02d:%02d %c%4.4d", kDayNames[weekday], time.day,
                   kMonthNames[monthIndex], time.year, time.hour, time.minute, time.second,
                   zoneOffset > 0 ? '+' : '-', std::abs(zoneOffset));
}
