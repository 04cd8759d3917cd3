#pragma once
// One table of the database agent the monitor reads each cycle, and the
// fixed list used when the database keeps no list of its own.
#include <cstdint>
#include <string>
#include <vector>

struct MonitoredTable {
  std::string name;  // used verbatim in SQL, in the registry and as the row element
  // 0: the table is read whole; otherwise the width of the key window.
  uint32_t sendLimit = 0;
  // The position stored after the last successful upload (incremental: the
  // key of the last row sent; whole: the number of rows sent).
  uint32_t recordCount = 0;
  // The position reached in this cycle, stored after a successful upload.
  uint32_t newRecordCount = 0;
  // The server acknowledged recordCount but the registry refused to store
  // it: the next pass goes on from memory, not from the stored value.
  bool positionUnstored = false;
};

extern const char kTransactionTable[];
constexpr uint32_t kTransactionWindow = 2000;

// The key window of a table: always 2000 for the transaction table.
uint32_t WindowWidth(const MonitoredTable& table);

// The event tables are never read, whatever the table list says.
bool IsExcludedTable(const std::string& name);

// The tables read when the database has no table list.
std::vector<MonitoredTable> FixedTableList();

// Decimal text as the C library's atoi reads it: leading blanks, a sign,
// digits up to the first other character; 0 when there are none.
int32_t DecimalValue(const std::string& text);
// True when the text holds such a number at all (after blanks, a sign and a
// digit), so that it can serve as a key.
bool StartsWithNumber(const std::string& text);
