#pragma once
// The report cycle's encryption step: the report file is replaced by its
// encrypted form under the same name.
#include <string>

// False when the file could not be encrypted; a key that cannot be prepared
// is logged as "EncryptXML() Error: %d".
bool EncryptReportFile(const std::string& path);
