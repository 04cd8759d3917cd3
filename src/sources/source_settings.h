#pragma once
// Where the monitor learns which data source to read and how the report
// labels it: the values of HKEY_LOCAL_MACHINE "SOFTWARE\DB4Trellane".
#include <string>

extern const char kSourceSettingsKey[];
extern const char kDefaultDataSourceName[];

struct SourceSettings {
  std::string dataSourceName = kDefaultDataSourceName;
  std::string posSourceName = kDefaultDataSourceName;
  std::string accessCtrlSourceName;
};

// Reads the values into settings. When the key is missing the data source
// and the access-control label fall back to their defaults and the
// point-of-sale label keeps what it had.
void ReadSourceSettings(SourceSettings* settings);
