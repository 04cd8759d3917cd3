#pragma once
// The driver manager's list of system data sources. A data source that only
// the current user's own configuration declares is not on it.
#include <string>

namespace odbc {

// True when a system data source of that name (letter case aside) exists.
bool IsSystemDataSource(const std::string& name);

}  // namespace odbc
