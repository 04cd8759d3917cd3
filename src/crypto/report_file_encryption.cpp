#include "crypto/report_file_encryption.h"

#include <cstdint>

#include "config/settings.h"
#include "crypto/encryption.h"
#include "crypto/report_key.h"
#include "platform/errors.h"

bool EncryptReportFile(const std::string& path) {
  CEncryption encryption;
  if (!encryption.Init(kReportContainerSuffix, kReportPassPhrase, kReportAlgorithm)) {
    TheSettings().LogPrintf("EncryptXML() Error: %d",
                            static_cast<int32_t>(encryption.GetLastCryptError()));
    return false;
  }
  if (encryption.EncryptFile(path, std::string())) return true;
  // The cycle only says that it could not encrypt; the reason (a full disk,
  // a file held open) is what the reader of the log needs.
  uint32_t error = encryption.GetLastCryptError();
  bool systemError = error < 0x10000;  // not one of the cipher's own codes
  TheSettings().LogPrintf("EncryptXML() Error: %d%s%s%s", static_cast<int32_t>(error), systemError ? " (" : "",
                          systemError ? platform::ErrorMessage(static_cast<long>(error)).c_str() : "",
                          systemError ? ")" : "");
  return false;
}
