/*
 * Builds a site for one test: a SQLite file reached only through the SQLite3 ODBC driver by
 * short-lived SqlSession connections, data-source files rewritten whole from the site's two lists,
 * and registry values for source settings and stored positions. The constructor clears leftover
 * database files, picks the user ini, creates the file with a first statement and only then
 * declares it as KXD. The destructor empties both lists and rewrites the files, so no data source
 * outlives the site. LogEntries reads the rotating log's other buffer before its current one.
 */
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
#include "server_process.h"
#include "sources/odbc_handle.h"

namespace {

// Both keys are under HKEY_LOCAL_MACHINE: the first holds SetSourceValue's strings, the second a
// value per table name for the stored positions.
const char kSourceKey[] = "SOFTWARE\\DB4Trellane";
const char kPositionKey[] = "SOFTWARE\\Quintrel Technologies, Inc.\\Tessiva";

// Tells an unset variable (nullopt) from an empty one, so RestoreEnv can bring back either state.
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

// Makes a SQL string literal by doubling each single quote, e.g. it's becomes 'it''s'.
std::string SqlText(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

// Each base is searched first in its subdirectories for odbc/libsqlite3odbc.so, then in base/odbc
// itself. A missing base only sets the ignored error code. If nothing is found, the bare file name
// is left for the dynamic loader to resolve.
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
#ifdef _WIN32
// Wine's odbc32 hands every call to the host's driver manager, which reads
// its configuration from the environment Wine started with: the test script
// declares the driver there (ODBCSYSINI, ODBCINI), and the sites add their
// data sources beside it.
std::string ConfiguredOdbcFile(const char* variable, const char* fileName) {
  const char* value = std::getenv(variable);
  // An unset or empty variable fails the test but still returns a name, so the caller can go on.
  if (!value || !*value) {
    ADD_FAILURE() << variable << " is not set: run the suite by scripts/test-windows";
    return fileName;
  }
  // With no file name the variable's value is itself the file: ODBCINI names a file, while
  // ODBCSYSINI names a directory.
  return LocalPath(fileName ? std::string(value) + "/" + fileName : std::string(value));
}

std::string SystemOdbcFile(const std::string& name) { return ConfiguredOdbcFile("ODBCSYSINI", name.c_str()); }
std::string UserOdbcIni(const TempDir&) { return ConfiguredOdbcFile("ODBCINI", nullptr); }
void ChooseUserOdbcIni(const TempDir&) {}
#else
std::string SystemOdbcFile(const std::string& name) {
  // These statics make the directory and the odbcinst.ini that names the driver once per process,
  // on first use. ODBCSYSINI is set before any connection, and the directory lives until the
  // program exits.
  static const TempDir directory;
  static const bool declared = [] {
    WriteFileText(directory.File("odbcinst.ini"),
                  "[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=" + SqliteOdbcDriverPath() + "\n");
    setenv("ODBCSYSINI", directory.path().c_str(), 1);
    return true;
  }();
  (void)declared;
  return directory.File(name);
}

std::string UserOdbcIni(const TempDir& siteDir) { return siteDir.File("user-odbc.ini"); }
void ChooseUserOdbcIni(const TempDir& siteDir) { setenv("ODBCINI", UserOdbcIni(siteDir).c_str(), 1); }
#endif

void RemoveDatabaseFiles(const std::string& path) {
  std::error_code ignored;
  // SQLite can leave journal, WAL and shared-memory files beside the database. All of them are
  // removed so a new site never sees an earlier site's data.
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) std::filesystem::remove(path + suffix, ignored);
}

// Statements of a script, split at the semicolons outside quoted text.
std::vector<std::string> Statements(const std::string& script) {
  std::vector<std::string> statements;
  std::string current;
  bool quoted = false;
  for (char c : script) {
    // Each quote flips the state, so an escaped '' flips it twice and leaves it as it was; a
    // semicolon in 'a;b' stays inside the statement.
    if (c == '\'') quoted = !quoted;
    if (c == ';' && !quoted) {
      statements.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  // The text after the last semicolon is a statement too; blank pieces, such as the one after a
  // trailing semicolon, are dropped next.
  statements.push_back(current);
  std::erase_if(statements, [](const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; });
  return statements;
}

}  // namespace

// A connection of the fixture's own to the site database, through the same
// driver the monitor uses, so the fixture needs no tool beside the program.
class SqlSession {
 public:
  // Connects by driver name and file path rather than by data source, so it works before KXD is
  // declared and without reading odbc.ini.
  explicit SqlSession(const std::string& databasePath) {
    std::string text = "DRIVER=SQLite3;Database=" + ServerPath(databasePath) + ";";
    if (!odbc::AllocateOdbc3Environment(&environment_) ||
        !SQL_SUCCEEDED(connection_.Allocate(environment_.get()))) {
      error_ = "no ODBC environment";
      return;
    }
    SQLRETURN rc = SQLDriverConnect(connection_.get(), nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
                                    static_cast<SQLSMALLINT>(text.size()), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    connected_ = SQL_SUCCEEDED(rc);
    if (!connected_) error_ = Diagnostics(SQL_HANDLE_DBC, connection_.get());
  }
  ~SqlSession() {
    if (connected_) SQLDisconnect(connection_.get());
  }

  // Runs each statement of the script; false with error() set at the first
  // that fails.
  bool Run(const std::string& script) {
    if (!connected_) return false;
    for (std::string statement : Statements(script)) {
      odbc::StatementHandle handle;
      if (!SQL_SUCCEEDED(handle.Allocate(connection_.get()))) {
        error_ = Diagnostics(SQL_HANDLE_DBC, connection_.get());
        return false;
      }
      SQLRETURN rc = SQLExecDirect(handle.get(), reinterpret_cast<SQLCHAR*>(statement.data()),
                                   static_cast<SQLINTEGER>(statement.size()));
      // SQL_NO_DATA is accepted because in ODBC an UPDATE or DELETE that touches no row returns
      // it.
      if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
        error_ = statement + ": " + Diagnostics(SQL_HANDLE_STMT, handle.get());
        return false;
      }
    }
    return true;
  }
  const std::string& error() const { return error_; }

 private:
  // Only the first diagnostic record is read, cut to fit the 1024-byte buffer; a handle without
  // records gives "no diagnostics".
  static std::string Diagnostics(SQLSMALLINT type, SQLHANDLE handle) {
    SQLCHAR state[6] = {}, message[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message, &length))) {
      return "no diagnostics";
    }
    return std::string(reinterpret_cast<const char*>(state)) + " " + reinterpret_cast<const char*>(message);
  }

  odbc::EnvironmentHandle environment_;
  odbc::ConnectionHandle connection_;
  bool connected_ = false;
  std::string error_;
};

std::string SiteDatabase::DatabasePath() const { return SystemOdbcFile("site.db"); }

// The order matters. Leftover files go before the first statement creates site.db afresh, and the
// user ini is chosen before any connection reads it.
SiteDatabase::SiteDatabase() : previousUserIni_(GetEnv("ODBCINI")) {
  RemoveDatabaseFiles(DatabasePath());
  ChooseUserOdbcIni(dir_);
  // Writing the header makes the file exist, which matters because the data source declared next
  // carries NoCreat=1 and would refuse a missing file.
  Sql("PRAGMA user_version = 1;");
  DeclareSystemDataSource("KXD", DatabasePath());
  TheSettings().Log().Init("Diagnostic", 16 * 1024 * 1024, logs_.path());
}

SiteDatabase::~SiteDatabase() {
  // Emptying both lists and rewriting the files removes this site's data sources before the next
  // site uses the same directory.
  systemSources_.clear();
  userSources_.clear();
  WriteDataSources();
  RemoveDatabaseFiles(DatabasePath());
  RestoreEnv("ODBCINI", previousUserIni_);
}

void SiteDatabase::Sql(const std::string& sql) const {
  SqlSession session(DatabasePath());
  // Each call opens and closes its own connection, so no transaction or lock carries over between
  // calls.
  EXPECT_TRUE(session.Run(sql)) << "SQL failed on: " << sql << "\n" << session.error();
}

void SiteDatabase::AddKeyedRows(const std::string& table, int from, int to) const {
  // IF NOT EXISTS lets later calls add keys, e.g. (t, 1, 7) and then (t, 8, 9) give keys 1..9;
  // overlapping ranges fail on the primary key.
  Sql("CREATE TABLE IF NOT EXISTS " + table + " (ID INTEGER PRIMARY KEY, Note TEXT);\n"
      "WITH RECURSIVE k(x) AS (SELECT " + std::to_string(from) + " UNION ALL SELECT x + 1 FROM k WHERE x < " +
      std::to_string(to) + ")\nINSERT INTO " + table + " SELECT x, 'row ' || x FROM k;\n");
}

void SiteDatabase::ListTables(const std::vector<std::pair<std::string, std::optional<std::string>>>& rows) const {
  // A nullopt limit is written as SQL NULL, which stays distinct from an empty string.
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
      text += "[" + name + "]\nDriver=SQLite3\nDatabase=" + ServerPath(path) + "\nNoCreat=1\nTimeout=200\n\n";
    }
    return text;
  };
  // Both files are rewritten whole on every change, in declaration order.
  WriteFileText(SystemOdbcFile("odbc.ini"), render(systemSources_));
  WriteFileText(UserOdbcIni(dir_), render(userSources_));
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
  // An ASSERT failure in a void helper returns only from the helper; the calling test goes on.
  ASSERT_EQ(key.Create(platform::Hive::kLocalMachine, kSourceKey), platform::kErrSuccess);
  ASSERT_EQ(key.SetString(name, value), platform::kErrSuccess);
}

std::optional<uint32_t> SiteDatabase::StoredPosition(const std::string& table) const {
  platform::RegistryKey key;
  if (key.Open(platform::Hive::kLocalMachine, kPositionKey, platform::RegAccess::kRead) != platform::kErrSuccess) {
    return std::nullopt;
  }
  uint32_t value = 0, type = 0, size = sizeof(value);
  // Only a DWORD value counts; any other type, or a failed read, reads as no stored position.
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
    // Only lines that start with '[' and hold "] " are entries. Everything up to and including the
    // first "] " is dropped, so "[stamp] Diag: x" gives "Diag: x".
    if (!line.empty() && line[0] == '[' && stamp != std::string::npos) entries.push_back(line.substr(stamp + 2));
    start = end + 2;
  }
  return entries;
}

DatabaseLock::DatabaseLock(const std::string& databasePath)
    : session_(std::make_unique<SqlSession>(databasePath)) {
  // BEGIN EXCLUSIVE takes SQLite's exclusive lock when the transaction starts rather than at a
  // first write; the COMMIT in the destructor releases it.
  held_ = session_->Run("BEGIN EXCLUSIVE");
  EXPECT_TRUE(held_) << session_->error();
}

DatabaseLock::~DatabaseLock() {
  if (held_) session_->Run("COMMIT");
}

std::string Joined(const std::vector<std::string>& entries) {
  std::string text;
  // Every entry is followed by '|', so an empty list gives an empty string and any other list ends
  // in '|'.
  for (const std::string& entry : entries) text += entry + "|";
  return text;
}
