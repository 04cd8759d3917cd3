#pragma once
// One cycle's upload: the encrypted report to the server under a new name,
// with the log lines support reads the failures from.
#include <string>

#include "report/server_account.h"

// True when the server stored the file. Every failure is logged here.
bool SendReport(const ServerAccount& account, const std::string& reportPath);
