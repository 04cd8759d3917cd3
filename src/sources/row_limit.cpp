/*
 * Decides how a database system limits rows and rewrites queries to suit it. RowLimitStyleFor
 * looks for known words in the lowercased system name. WithoutTopClause strips a leading "SELECT
 * TOP N" down to "SELECT" and returns N. WithLimitClause appends a LIMIT clause to the stripped
 * text.
 */
#include "sources/row_limit.h"

#include <cctype>

#include "common/strings.h"

namespace odbc {
namespace {

bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

size_t SkipBlanks(const std::string& text, size_t pos) {
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  return pos;
}

// Matches a keyword at pos that is followed by a blank; returns the position
// after the blanks that follow it, or npos.
size_t MatchKeyword(const std::string& text, size_t pos, std::string_view keyword) {
  // The keyword must be followed by at least one character, so text[after] below is always in
  // range.
  if (text.size() < pos + keyword.size() + 1) return std::string::npos;
  if (!EqualsNoCase(std::string_view(text).substr(pos, keyword.size()), keyword)) return std::string::npos;
  size_t after = pos + keyword.size();
  if (!IsBlank(text[after])) return std::string::npos;
  return SkipBlanks(text, after);
}

}  // namespace

RowLimitStyle RowLimitStyleFor(const std::string& dbmsName) {
  std::string name = ToLowerAscii(dbmsName);
  // The words may appear anywhere in the name, and this list is checked first, so a name holding
  // words from both lists gets kTop.
  for (const char* dialect : {"sql server", "access", "excel", "sybase", "adaptive server", "sql anywhere"}) {
    if (name.find(dialect) != std::string::npos) return RowLimitStyle::kTop;
  }
  for (const char* dialect : {"postgresql", "sqlite", "mysql", "mariadb"}) {
    if (name.find(dialect) != std::string::npos) return RowLimitStyle::kLimit;
  }
  // Any name matching neither list falls back to the statement attribute.
  return RowLimitStyle::kStatement;
}

RowLimitedQuery WithoutTopClause(const std::string& sql) {
  RowLimitedQuery plain{sql, false, 0};
  size_t start = SkipBlanks(sql, 0);
  size_t afterSelect = MatchKeyword(sql, start, "SELECT");
  if (afterSelect == std::string::npos) return plain;
  size_t afterTop = MatchKeyword(sql, afterSelect, "TOP");
  // TOP must be followed directly by a digit, so forms such as "TOP (5)" leave the query unchanged
  // and unlimited.
  if (afterTop == std::string::npos || !IsDigit(sql[afterTop])) return plain;
  uint64_t rows = 0;
  size_t pos = afterTop;
  while (pos < sql.size() && IsDigit(sql[pos])) {
    // Refuses, before multiplying, any value that could pass UINT64_MAX; such a query is sent
    // unlimited.
    if (rows > (UINT64_MAX - 9) / 10) return plain;
    rows = rows * 10 + static_cast<uint64_t>(sql[pos] - '0');
    ++pos;
  }
  // The digits must be followed by a blank. For "SELECT TOP 10 a FROM t", afterSelect is 7, the
  // digits end at 13, and the result is "SELECT a FROM t" with maxRows 10.
  if (pos >= sql.size() || !IsBlank(sql[pos])) return plain;
  RowLimitedQuery limited;
  // The original SELECT spelling and its blanks are kept; only TOP, the number and the blanks
  // after it are removed.
  limited.sql = sql.substr(0, afterSelect) + sql.substr(SkipBlanks(sql, pos));
  limited.limited = true;
  limited.maxRows = rows;
  return limited;
}

std::string WithLimitClause(const std::string& sql, uint64_t maxRows) {
  return sql + " LIMIT " + std::to_string(maxRows);
}

}  // namespace odbc
