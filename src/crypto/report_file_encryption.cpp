#include "crypto/report_file_encryption.h"

#include <cstdint>

#include "config/settings.h"
#include "crypto/encryption.h"
#include "crypto/report_key.h"

bool EncryptReportFile(const std::string& path) {
  CEncryption encryption;
  if (!encryption.Init(kReportContainerSuffix, kReportPassPhrase, kReportAlgorithm)) {
    TheSettings().LogPrintf("EncryptXML() Error: %d",
                            static_cast<int32_t>(encryption.GetLastCryptError()));
    return false;
  }
  return encryption.EncryptFile(path, std::string());
}
