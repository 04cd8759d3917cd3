// The cycle's encryption step: the report file is replaced by its encrypted
// form under the same name, in one atomic rename.
#include "crypto/report_file_encryption.h"
#include "report/vantor.h"

bool CVantor::EncryptXML(const std::string& path) { return EncryptReportFile(path); }
