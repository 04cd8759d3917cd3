/*
 * Holds the rules for which tables the monitor reads and how wide each key window is, the fallback
 * table list, and an atoi-style reader. DecimalValue and StartsWithNumber share one blank-and-sign
 * scan, so both accept the same text before the digits.
 */
#include "sources/monitored_table.h"

#include <cctype>

const char kTransactionTable[] = "tblTrans";

uint32_t WindowWidth(const MonitoredTable& table) {
  // The transaction table ignores its own sendLimit, so even a zero there gives a window of
  // kTransactionWindow.
  return table.name == kTransactionTable ? kTransactionWindow : table.sendLimit;
}

bool IsExcludedTable(const std::string& name) {
  // The comparison is exact: only these three spellings are excluded, so "TBEVENT" would still be
  // read.
  return name == "tbevent" || name == "tbEvent" || name == "tbAccessCtrlEvent";
}

std::vector<MonitoredTable> FixedTableList() {
  std::vector<MonitoredTable> tables;
  for (const char* name : {"lkpActions", "tblActors", "tblActorTypes", "tblFixedReports", "tblKeyItems", "tblLog",
                           "tblPowerSearches", "tblReg", "tblShifts", "tblTrans", "tblTransArchive",
                           "tblTransDescs"}) {
    MonitoredTable table;
    table.name = name;
    // The other fixed tables keep sendLimit 0 and are read whole.
    if (table.name == kTransactionTable) table.sendLimit = kTransactionWindow;
    tables.push_back(table);
  }
  return tables;
}

namespace {

// Skips leading blanks and at most one sign; for "  -12" it sets *negative and returns 3, the
// index of the first digit.
size_t SkipBlanksAndSign(const std::string& text, bool* negative) {
  size_t pos = 0;
  while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
  *negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    *negative = text[pos] == '-';
    ++pos;
  }
  return pos;
}

bool IsDigitAt(const std::string& text, size_t pos) { return pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; }

}  // namespace

int32_t DecimalValue(const std::string& text) {
  bool negative = false;
  size_t pos = SkipBlanksAndSign(text, &negative);
  // Kept in 64 bits and cut to 32 at the end, so an over-long number wraps
  // instead of overflowing.
  uint64_t value = 0;
  while (IsDigitAt(text, pos)) {
    value = value * 10 + static_cast<uint64_t>(text[pos] - '0');
    value &= 0xFFFFFFFFFFull;
    ++pos;
  }
  uint32_t low = static_cast<uint32_t>(value);
  // The negation is done on the unsigned low word before the signed cast: for "-5", low is 5 and
  // 0u - 5 reads back as -5.
  return static_cast<int32_t>(negative ? 0u - low : low);
}

bool StartsWithNumber(const std::string& text) {
  bool negative = false;
  return IsDigitAt(text, SkipBlanksAndSign(text, &negative));
}
