/*
 * Breaks one instant into UTC and local time and subtracts the hours.
 */
#include "report/curr_comp_time.h"

int CurrCompTime(std::time_t now) {
  std::tm utc {};
  std::tm local {};
  gmtime_r(&now, &utc);
  localtime_r(&now, &local);
  return utc.tm_hour - local.tm_hour;
}
