// The cycle's encryption step: the report file is replaced by its encrypted
// form under the same name, in one atomic rename.
#include <cstdint>

#include "config/settings.h"
#include "crypto/crypt_error.h"
#include "crypto/report_file_encryption.h"
#include "report/vantor.h"

bool CVantor::EncryptXML(const std::string& path) {
  uint32_t error = 0;
  if (EncryptReportFile(path, &error)) return true;
  // The cycle only says that it could not encrypt; the reason (a full disk,
  // a file held open) is what the reader of the log needs.
  const std::string reason = DescribeCryptError(error);
  const std::string shownReason = reason.empty() ? std::string() : " (" + reason + ")";
  TheSettings().LogPrintf("EncryptXML() Error: %d%s", static_cast<int32_t>(error), shownReason.c_str());
  return false;
}
