#pragma once
// The name a report is stored under on the server: site id, "_", seconds
// since 1970 (UTC), ".xml", as in 1234_1184544000.xml.
#include <ctime>
#include <string>

// Never hands out the same second twice, nor the second the process started
// in: a second upload in the same second would overwrite the first on the
// server, so it takes the next second that is still free.
std::string NextRemoteFileName(const std::string& siteID, std::time_t now);
