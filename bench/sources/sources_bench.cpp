// Rows per second of the database pass: tblTrans read in windows of 2000
// keys (one pass and one stored position per window, as successive report
// cycles do), the same rows read as one whole table, and the sqlite3 tool
// writing them out, so the ratio shows what ODBC and the report text cost;
// then what storing the positions of many tables costs a pass.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "config/rotating_log.h"
#include "config/settings.h"
#include "platform/file.h"
#include "platform/registry.h"
#include "registry_sandbox.h"
#include "sources/db_monitor.h"
#include "sources/monitored_table.h"
#include "sources/table_positions.h"
#include "temp_dir.h"

namespace {

constexpr int kRows = 200000;
constexpr int kWindow = 2000;

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Processor time of this process, so a busy machine shows in the gap
// between it and the elapsed time.
double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

double ChildCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::string SqliteOdbcDriver() {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator("/usr/lib", ignored)) {
    std::filesystem::path candidate = entry.path() / "odbc" / "libsqlite3odbc.so";
    if (std::filesystem::exists(candidate, ignored)) return candidate.string();
  }
  return "libsqlite3odbc.so";
}

bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

bool BuildDatabase(const std::string& path, const std::string& listedTable, const char* sendLimit) {
  std::string script =
      "CREATE TABLE tblTables (TableName TEXT, SendLimit TEXT);\n"
      "INSERT INTO tblTables VALUES ('" + listedTable + "', " + sendLimit + ");\n"
      "CREATE TABLE " + listedTable + " (ID INTEGER PRIMARY KEY, TransTime TEXT, Register INTEGER,"
      " Amount REAL, Item TEXT, fldSQL TEXT);\n"
      "WITH RECURSIVE k(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM k WHERE x < " + std::to_string(kRows) + ")\n"
      "INSERT INTO " + listedTable + " SELECT x, '2024-05-01 12:' || (x % 60) || ':00', x % 8, (x % 9973) / 100.0,"
      " 'Item <' || (x % 500) || '> & sons', 'SELECT *' || char(13, 10) || 'FROM t' FROM k;\n";
  std::string scriptPath = path + ".sql";
  FILE* out = std::fopen(scriptPath.c_str(), "w");
  if (!out) return false;
  std::fputs(script.c_str(), out);
  std::fclose(out);
  return Run("sqlite3 -batch -bail '" + path + "' < '" + scriptPath + "'");
}

void SelectDataSource(const std::string& name) {
  platform::RegistryKey key;
  key.Create(platform::Hive::kLocalMachine, "SOFTWARE\\DB4Trellane");
  key.SetString("DSN", name);
}

// One pass as a report cycle makes it; storing the positions writes the
// registry durably, whose time is kept apart in *storeSeconds.
int64_t Pass(CDBMonitor& monitor, const std::string& reportPath, double* storeSeconds) {
  platform::File report;
  report.Open(reportPath, platform::File::Access::kWrite, platform::File::Disposition::kCreateAlways);
  monitor.ProcessSource(report);
  int64_t size = report.Size();
  report.Close();
  Clock::time_point start = Clock::now();
  monitor.SaveTblRecCountToReg();
  *storeSeconds += SecondsSince(start);
  return size;
}

// The cycle deletes its plain report once sent, and so does the bench after
// each pass, outside the time of the pass: neither that nor cutting the old
// report short when the next pass creates it again is work of the database
// pass, and the tool does none of it either.
void RemoveReport(const std::string& reportPath, double* removeSeconds) {
  Clock::time_point start = Clock::now();
  platform::DeleteFile(reportPath);
  *removeSeconds += SecondsSince(start);
}

constexpr int kStoreRounds = 20;

// A site whose every table of the fixed list moved in each pass: the
// positions stored together, as a pass stores them, and one value at a time,
// each value its own durable hive write.
void PrintStoringManyPositions() {
  std::vector<MonitoredTable> tables = FixedTableList();
  TablePositionStore store;
  Clock::time_point start = Clock::now();
  for (int round = 1; round <= kStoreRounds; ++round) {
    for (MonitoredTable& table : tables) table.newRecordCount = static_cast<uint32_t>(round);
    store.Store(&tables);
  }
  double togetherSeconds = SecondsSince(start);

  platform::RegistryKey key;
  key.Open(platform::Hive::kLocalMachine, kTablePositionsKey, platform::RegAccess::kSetValue);
  start = Clock::now();
  for (int round = 1; round <= kStoreRounds; ++round) {
    for (const MonitoredTable& table : tables) key.SetDword(table.name, static_cast<uint32_t>(kStoreRounds + round));
  }
  double oneByOneSeconds = SecondsSince(start);
  std::printf("storing the positions of %zu tables: %.1f ms a pass, against %.1f ms one value at a time\n",
              tables.size(), 1000.0 * togetherSeconds / kStoreRounds, 1000.0 * oneByOneSeconds / kStoreRounds);
}

}  // namespace

int main() {
  RegistrySandbox registry;
  TempDir dir;
  TheSettings().Log().Init("Diagnostic", 4 * 1024 * 1024, dir.path());
  WriteFileText(dir.File("odbcinst.ini"), "[SQLite3]\nDriver=" + SqliteOdbcDriver() + "\n");
  WriteFileText(dir.File("odbc.ini"), "[Windowed]\nDriver=SQLite3\nDatabase=" + dir.File("windowed.db") +
                                          "\n\n[Whole]\nDriver=SQLite3\nDatabase=" + dir.File("whole.db") + "\n");
  setenv("ODBCSYSINI", dir.path().c_str(), 1);

  Clock::time_point start = Clock::now();
  if (!BuildDatabase(dir.File("windowed.db"), "tblTrans", "'2000'") ||
      !BuildDatabase(dir.File("whole.db"), "tblTransArchive", "NULL")) {
    std::fprintf(stderr, "could not build the site databases with sqlite3\n");
    return 1;
  }
  std::printf("built two databases of %d rows in %.2f s\n", kRows, SecondsSince(start));
  const std::string reportPath = dir.File("report.xml");

  SelectDataSource("Windowed");
  CDBMonitor windowed;
  int64_t windowedBytes = 0;
  double windowedStoreSeconds = 0, wholeStoreSeconds = 0, removeSeconds = 0;
  start = Clock::now();
  double cpuStart = CpuSeconds();
  for (int pass = 0; pass < kRows / kWindow; ++pass) {
    windowedBytes += Pass(windowed, reportPath, &windowedStoreSeconds);
    RemoveReport(reportPath, &removeSeconds);
  }
  double windowedSeconds = SecondsSince(start) - removeSeconds;
  double windowedCpu = CpuSeconds() - cpuStart;

  SelectDataSource("Whole");
  CDBMonitor whole;
  start = Clock::now();
  cpuStart = CpuSeconds();
  int64_t wholeBytes = Pass(whole, reportPath, &wholeStoreSeconds);
  double wholeSeconds = SecondsSince(start);
  double wholeCpu = CpuSeconds() - cpuStart;

  start = Clock::now();
  double childCpuStart = ChildCpuSeconds();
  bool cliRan = Run("sqlite3 -batch '" + dir.File("windowed.db") + "' 'SELECT * FROM tblTrans' > '" +
                    dir.File("cli.txt") + "'");
  double cliSeconds = SecondsSince(start);
  double cliCpu = ChildCpuSeconds() - childCpuStart;

  std::printf("windowed read: %d passes of %d keys, %.2f s (%.2f s processor), %.0f rows/s, %.1f ms per window,"
              " %lld report bytes\n",
              kRows / kWindow, kWindow, windowedSeconds, windowedCpu, kRows / windowedSeconds,
              1000.0 * windowedSeconds / (kRows / kWindow), static_cast<long long>(windowedBytes));
  std::printf("               of which storing the positions in the registry: %.2f s;"
              " deleting the reports between passes, not counted: %.2f s\n",
              windowedStoreSeconds, removeSeconds);
  std::printf("whole table:   1 pass, %.2f s (%.2f s processor), %.0f rows/s, %lld report bytes\n", wholeSeconds,
              wholeCpu, kRows / wholeSeconds, static_cast<long long>(wholeBytes));
  if (cliRan) {
    std::printf("sqlite3 tool:  %.2f s (%.2f s processor), %.0f rows/s\n", cliSeconds, cliCpu, kRows / cliSeconds);
    std::printf("ratio to the tool: windowed %.1fx, whole %.1fx its elapsed time; %.1fx, %.1fx its processor time\n",
                windowedSeconds / cliSeconds, wholeSeconds / cliSeconds, windowedCpu / cliCpu, wholeCpu / cliCpu);
    std::printf("ratio to the tool without storing positions: windowed %.1fx its elapsed time\n",
                (windowedSeconds - windowedStoreSeconds) / cliSeconds);
  }
  PrintStoringManyPositions();
  return 0;
}
