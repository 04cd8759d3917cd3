// Runs one version check the way a host of this program's base name would:
// copied to a directory as "station" beside a "station.so", it asks the update
// server for station.ver and downloads station.new into the current
// directory. Exit code 0: a new version was downloaded; 3: it was not.
#include <string>

#include "config/settings.h"
#include "update/version_checker.h"

int main() {
  TheSettings().InitDiagnosticLog();
  bool downloaded = false;
  {
    CVersionChecker checker;
    downloaded = checker.CheckForNewVersion();
  }
  std::string logFile;
  TheSettings().GetDiagnosticLogFile(logFile);
  return downloaded ? 0 : 3;
}
