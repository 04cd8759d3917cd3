#pragma once
// A site database for one test: a SQLite file built through the SQLite3 ODBC
// driver and published as a system data source of unixODBC (a temporary ODBCSYSINI
// naming the SQLite3 ODBC driver), with a registry and a diagnostic log of
// its own. The sites of one test program take turns in the same
// configuration directory and database file.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "registry_sandbox.h"
#include "temp_dir.h"

class SiteDatabase {
 public:
  // Declares the system data source "KXD" for site.db (created empty).
  SiteDatabase();
  ~SiteDatabase();
  SiteDatabase(const SiteDatabase&) = delete;
  SiteDatabase& operator=(const SiteDatabase&) = delete;

  // The same path for every site of a test program: the driver manager
  // keeps what it read of a data source's settings for 20 seconds.
  std::string DatabasePath() const;
  // Runs SQL statements on site.db through the driver; fails the test on an
  // error.
  void Sql(const std::string& sql) const;
  // Keys from..to (inclusive) into table(ID INTEGER PRIMARY KEY, Note TEXT).
  void AddKeyedRows(const std::string& table, int from, int to) const;
  // Lists the tables the monitor reads: name and SendLimit (nullopt: NULL).
  void ListTables(const std::vector<std::pair<std::string, std::optional<std::string>>>& rows) const;

  // Data sources: system ones in $ODBCSYSINI/odbc.ini, user ones in $ODBCINI.
  void DeclareSystemDataSource(const std::string& name, const std::string& databasePath);
  void DeclareUserDataSource(const std::string& name, const std::string& databasePath);

  // Values of HKEY_LOCAL_MACHINE "SOFTWARE\DB4Trellane".
  void SetSourceValue(const std::string& name, const std::string& value) const;
  // The stored position of a table; nullopt when none is stored.
  std::optional<uint32_t> StoredPosition(const std::string& table) const;
  void StorePosition(const std::string& table, uint32_t position) const;

  // The diagnostic log's entries, without their time stamps.
  std::vector<std::string> LogEntries() const;
  std::string ReportPath() const { return dir_.File("report.xml"); }
  const TempDir& dir() const { return dir_; }

 private:
  void WriteDataSources();

  RegistrySandbox registry_;
  TempDir dir_;
  TempDir logs_;
  std::vector<std::pair<std::string, std::string>> systemSources_;
  std::vector<std::pair<std::string, std::string>> userSources_;
  std::optional<std::string> previousUserIni_;
};

class SqlSession;

// Keeps an exclusive lock on a SQLite file (a connection of its own inside
// BEGIN EXCLUSIVE) until it goes out of scope.
class DatabaseLock {
 public:
  explicit DatabaseLock(const std::string& databasePath);
  ~DatabaseLock();
  DatabaseLock(const DatabaseLock&) = delete;
  DatabaseLock& operator=(const DatabaseLock&) = delete;
  bool held() const { return held_; }

 private:
  std::unique_ptr<SqlSession> session_;
  bool held_ = false;
};

// The path of the SQLite3 ODBC driver that libsqliteodbc installs.
std::string SqliteOdbcDriverPath();

// Log entries joined with '|' after each, for one-line comparisons and messages.
std::string Joined(const std::vector<std::string>& entries);
