#pragma once
// The local date and time a message is created at, and its Date header.
#include <string>

struct MailDateTime {
  int year = 1970;
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to 31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

// The local time now and, in *zoneOffset, the local zone's distance from
// UTC in the +-hhmm form of RFC 822 (-500 five hours west, 530 east).
MailDateTime LocalMailDateTime(int* zoneOffset);

// The +-hhmm offset of a zone whose bias is biasMinutes (UTC = local time +
// bias): 300 gives -500, -330 gives 530.
int ZoneOffsetFromBias(int biasMinutes);

// "Tue, 5 Jun 2007 9:05:03 -0500"; a zero offset is written "-0000".
std::string FormatMailDate(const MailDateTime& time, int zoneOffset);
