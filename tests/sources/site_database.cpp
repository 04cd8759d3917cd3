#include "site_database.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "config/rotating_log.h"
#include "config/settings.h"
#include "platform/errors.h"
#include "platform/registry.h"

namespace {

const char kSourceKey[] = "SOFTWARE\\DB4Trellane";
const char kPositionKey[] = "SOFTWARE\\Quintrel Technologies, Inc.\\Tessiva";

std::optional<std::string> GetEnv(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

void RestoreEnv(const char* name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

std::string SqlText(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

std::string SqliteOdbcDriverPath() {
  namespace fs = std::filesystem;
  std::error_code ignored;
  for (const char* base : {"/usr/lib", "/usr/local/lib", "/usr/lib64"}) {
    for (const auto& entry : fs::directory_iterator(base, ignored)) {
      fs::path candidate = entry.path() / "odbc" / "libsqlite3odbc.so";
      if (fs::exists(candidate, ignored)) return candidate.string();
    }
    fs::path direct = fs::path(base) / "odbc" / "libsqlite3odbc.so";
    if (fs::exists(direct, ignored)) return direct.string();
  }
  return "libsqlite3odbc.so";
}

namespace {

// The driver manager settles on one system configuration directory per
// process (it reads the files in it afresh each time), so every site of a
// test program declares its data sources in the same one.
const TempDir& SystemOdbcDirectory() {
  static const TempDir directory;
  static const bool declared = [] {
    WriteFileText(directory.File("odbcinst.ini"),
                  "[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=" + SqliteOdbcDriverPath() + "\n");
    setenv("ODBCSYSINI", directory.path().c_str(), 1);
    return true;
  }();
  (void)declared;
  return directory;
}

void RemoveDatabaseFiles(const std::string& path) {
  std::error_code ignored;
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) std::filesystem::remove(path + suffix, ignored);
}

}  // namespace

std::string SiteDatabase::DatabasePath() const { return SystemOdbcDirectory().File("site.db"); }

SiteDatabase::SiteDatabase() : previousUserIni_(GetEnv("ODBCINI")) {
  RemoveDatabaseFiles(DatabasePath());
  setenv("ODBCINI", dir_.File("user-odbc.ini").c_str(), 1);
  Sql("PRAGMA user_version = 1;");
  DeclareSystemDataSource("KXD", DatabasePath());
  TheSettings().Log().Init("Diagnostic", 16 * 1024 * 1024, logs_.path());
}

SiteDatabase::~SiteDatabase() {
  systemSources_.clear();
  WriteDataSources();
  RemoveDatabaseFiles(DatabasePath());
  RestoreEnv("ODBCINI", previousUserIni_);
}

void SiteDatabase::Sql(const std::string& sql) const {
  std::string script = dir_.File("script.sql");
  std::string errors = dir_.File("sqlite-errors.txt");
  WriteFileText(script, sql);
  std::string command = "sqlite3 -batch -bail '" + DatabasePath() + "' < '" + script + "' > /dev/null 2> '" + errors + "'";
  int status = std::system(command.c_str());
  EXPECT_EQ(status, 0) << "sqlite3 failed on: " << sql << "\n" << ReadFileText(errors);
}

void SiteDatabase::AddKeyedRows(const std::string& table, int from, int to) const {
  Sql("CREATE TABLE IF NOT EXISTS " + table + " (ID INTEGER PRIMARY KEY, Note TEXT);\n"
      "WITH RECURSIVE k(x) AS (SELECT " + std::to_string(from) + " UNION ALL SELECT x + 1 FROM k WHERE x < " +
      std::to_string(to) + ")\nINSERT INTO " + table + " SELECT x, 'row ' || x FROM k;\n");
}

void SiteDatabase::ListTables(const std::vector<std::pair<std::string, std::optional<std::string>>>& rows) const {
  std::string sql = "CREATE TABLE IF NOT EXISTS tblTables (TableName TEXT, SendLimit TEXT);\n";
  for (const auto& [name, limit] : rows) {
    sql += "INSERT INTO tblTables VALUES (" + SqlText(name) + ", " + (limit ? SqlText(*limit) : "NULL") + ");\n";
  }
  Sql(sql);
}

void SiteDatabase::WriteDataSources() {
  auto render = [](const std::vector<std::pair<std::string, std::string>>& sources) {
    std::string text;
    for (const auto& [name, path] : sources) {
      // A missing file is an error, not a new empty database, and a locked
      // one gives up after a fifth of a second.
      text += "[" + name + "]\nDriver=SQLite3\nDatabase=" + path + "\nNoCreat=1\nTimeout=200\n\n";
    }
    return text;
  };
  WriteFileText(SystemOdbcDirectory().File("odbc.ini"), render(systemSources_));
  WriteFileText(dir_.File("user-odbc.ini"), render(userSources_));
}

void SiteDatabase::DeclareSystemDataSource(const std::string& name, const std::string& databasePath) {
  systemSources_.emplace_back(name, databasePath);
  WriteDataSources();
}

void SiteDatabase::DeclareUserDataSource(const std::string& name, const std::string& databasePath) {
  userSources_.emplace_back(name, databasePath);
  WriteDataSources();
}

void SiteDatabase::SetSourceValue(const std::string& name, const std::string& value) const {
  platform::RegistryKey key;
  ASSERT_EQ(key.Create(platform::Hive::kLocalMachine, kSourceKey), platform::kErrSuccess);
  ASSERT_EQ(key.SetString(name, value), platform::kErrSuccess);
}

std::optional<uint32_t> SiteDatabase::StoredPosition(const std::string& table) const {
  platform::RegistryKey key;
  if (key.Open(platform::Hive::kLocalMachine, kPositionKey, platform::RegAccess::kRead) != platform::kErrSuccess) {
    return std::nullopt;
  }
  uint32_t value = 0, type = 0, size = sizeof(value);
  if (key.QueryValue(table, &type, &value, &size) != platform::kErrSuccess || type != platform::kRegDword) {
    return std::nullopt;
  }
  return value;
}

void SiteDatabase::StorePosition(const std::string& table, uint32_t position) const {
  platform::RegistryKey key;
  ASSERT_EQ(key.Create(platform::Hive::kLocalMachine, kPositionKey), platform::kErrSuccess);
  ASSERT_EQ(key.SetDword(table, position), platform::kErrSuccess);
}

std::vector<std::string> SiteDatabase::LogEntries() const {
  std::vector<std::string> entries;
  CRotatingLog& rotatingLog = TheSettings().Log();
  int current = rotatingLog.bufferIndex();
  const std::string log = ReadFileText(rotatingLog.bufferPath(1 - current)) + ReadFileText(rotatingLog.bufferPath(current));
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find("\r\n", start);
    if (end == std::string::npos) end = log.size();
    std::string line = log.substr(start, end - start);
    size_t stamp = line.find("] ");
    if (!line.empty() && line[0] == '[' && stamp != std::string::npos) entries.push_back(line.substr(stamp + 2));
    start = end + 2;
  }
  return entries;
}

DatabaseLock::DatabaseLock(const std::string& databasePath) {
  std::string flag = dir_.File("locked");
  std::string command = "sqlite3 -batch '" + databasePath + "' > /dev/null";
  shell_ = popen(command.c_str(), "w");
  if (!shell_) return;
  std::string script = "BEGIN EXCLUSIVE;\n.output '" + flag + "'\nSELECT 1;\n.output stdout\n";
  fputs(script.c_str(), shell_);
  fflush(shell_);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code ignored;
    if (std::filesystem::file_size(flag, ignored) > 0 && !ignored) {
      held_ = true;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

DatabaseLock::~DatabaseLock() {
  if (!shell_) return;
  fputs("COMMIT;\n.quit\n", shell_);
  pclose(shell_);
}

std::string Joined(const std::vector<std::string>& entries) {
  std::string text;
  for (const std::string& entry : entries) text += entry + "|";
  return text;
}
