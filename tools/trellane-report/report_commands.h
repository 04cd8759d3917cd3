#pragma once
// The three commands of trellane-report. Each returns the process exit code
// and writes its complaint to the error stream.
#include <string>

int EncryptCommand(const std::string& path);
int DecryptCommand(const std::string& path, const std::string& outputPath);
int ShowCommand(const std::string& path);
