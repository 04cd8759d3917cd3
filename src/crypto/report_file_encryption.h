#pragma once
// The report cycle's encryption step: the report file is replaced by its
// encrypted form under the same name.
#include <cstdint>
#include <string>

// False when the file could not be encrypted, with the reason's code in
// *error when given (see DescribeCryptError). Nothing is logged here: the
// caller says what the failure means for its step.
bool EncryptReportFile(const std::string& path, uint32_t* error = nullptr);
