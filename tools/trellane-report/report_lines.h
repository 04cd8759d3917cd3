#pragma once
// Splits a report's text into what a person reads line by line: each element
// on its own line, the database lines as they stand.
#include <string>
#include <vector>

std::vector<std::string> ReportLines(const std::string& report);
