#include "report/site_id.h"

#include "common/strformat.h"

bool IsPlainSiteID(const std::string& siteID, std::string* reason) {
  // Both separators count: the same site id must be safe on either platform.
  if (siteID.find_first_of("/\\") != std::string::npos) {
    *reason = StrFormat("The site ID \"%s\" holds a path separator.", siteID.c_str());
    return false;
  }
  if (siteID == "." || siteID == "..") {
    *reason = StrFormat("The site ID \"%s\" names a directory.", siteID.c_str());
    return false;
  }
  return true;
}
