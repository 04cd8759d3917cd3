/*
 * Encrypts the report file in place under the fixed report key; the empty destination makes
 * EncryptFile replace the source through a temporary.
 */
#include "crypto/report_file_encryption.h"

#include "crypto/encryption.h"
#include "crypto/report_key.h"

bool EncryptReportFile(const std::string& path, uint32_t* error) {
  CEncryption encryption;
  if (encryption.Init(kReportContainerSuffix, kReportPassPhrase, kReportAlgorithm) &&
      encryption.EncryptFile(path, std::string())) {
    return true;
  }
  if (error) *error = encryption.GetLastCryptError();
  return false;
}
