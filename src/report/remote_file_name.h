#pragma once
// The name a report is stored under on the server: site id, "_", seconds
// since 1970 (UTC), ".xml", as in 1234_1184544000.xml.
#include <ctime>
#include <string>

// The settings value that holds the last name used, across restarts.
extern const char kLastReportNameValue[];

// Never hands out the same name twice, in this run or any later one: the
// server keeps reports by name, so a second upload under a name would
// replace the first. The name takes the clock's second unless that is not
// after the last name used (kept in the settings key, and in memory from the
// second the library was loaded), and then the second after it.
std::string NextRemoteFileName(const std::string& siteID, std::time_t now);
