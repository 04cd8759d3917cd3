#pragma once
// The site id names the local report file (site id + ".xml") and the first
// part of the remote one, so it must stay a plain file name.
#include <string>

// False for a site id that holds a path separator or is "." or "..": such a
// report would be written outside the current directory and stored outside
// the account's directory on the server. *reason says why, for the log.
bool IsPlainSiteID(const std::string& siteID, std::string* reason);
