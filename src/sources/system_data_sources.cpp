/*
 * Checks whether a name is among the driver manager's system data sources by listing them through
 * a new ODBC 3 environment. The environment is freed on return.
 */
#include "sources/system_data_sources.h"

#include "platform/odbc_api.h"

#include "common/strings.h"
#include "sources/odbc_handle.h"

namespace odbc {

bool IsSystemDataSource(const std::string& name) {
  EnvironmentHandle environment;
  if (!AllocateOdbc3Environment(&environment)) return false;
  SQLUSMALLINT direction = SQL_FETCH_FIRST_SYSTEM;
  for (;;) {
    SQLCHAR dsn[256] = {};
    SQLCHAR description[256] = {};
    SQLSMALLINT dsnLength = 0, descriptionLength = 0;
    SQLRETURN rc = SQLDataSources(environment.get(), direction, dsn, sizeof(dsn), &dsnLength, description,
                                  sizeof(description), &descriptionLength);
    // The listing ends with false once SQLDataSources returns SQL_NO_DATA past the last entry, or
    // on any error.
    if (!SQL_SUCCEEDED(rc)) return false;
    // A name cut to fit the 256-byte buffer cannot match and is skipped.
    bool whole = dsnLength < static_cast<SQLSMALLINT>(sizeof(dsn));
    if (whole && EqualsNoCase(reinterpret_cast<const char*>(dsn), name)) return true;
    direction = SQL_FETCH_NEXT;
  }
}

}  // namespace odbc
