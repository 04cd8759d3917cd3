// Report encryption: any bytes handed to the report decryption are refused
// with a reason or give a whole report; a report encrypted in place decrypts
// to itself; and the pass-phrase encryption gives back what it was given.
#include <unistd.h>

#include <cstdlib>

#include "crypto/encryption.h"
#include "crypto/report_decryption.h"
#include "crypto/report_file_encryption.h"
#include "crypto/report_key.h"
#include "fuzz_check.h"
#include "platform/file.h"

namespace {

std::string ReportPath() {
  // A file system without write-back (TMPDIR=/dev/shm) keeps the fsync of
  // every atomic write from setting the pace.
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/trellane-crypto-fuzz-XXXXXX";
  FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
  return std::string(pattern) + "/report.xml";
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

void CheckDecryptionOfAnyBytes(const std::string& bytes) {
  std::string plain, error;
  if (DecryptReport(bytes, &plain, &error)) {
    FUZZ_CHECK(EndsWith(plain, kReportEndTag));
  } else {
    FUZZ_CHECK(!error.empty());
  }
}

void CheckReportRoundTrip(const std::string& body) {
  static const std::string path = ReportPath();
  const std::string report = kReportStartTag + body + kReportEndTag;
  FUZZ_CHECK(platform::WriteFileAtomically(path, report));
  FUZZ_CHECK(EncryptReportFile(path));
  std::string cipher, plain, error;
  FUZZ_CHECK(platform::ReadWholeFile(path, &cipher));
  FUZZ_CHECK(DecryptReport(cipher, &plain, &error));
  FUZZ_CHECK(plain == report);
}

void CheckPassPhraseRoundTrip(const std::string& input) {
  size_t cut = input.find('\n');
  std::string passPhrase = input.substr(0, cut);
  std::string plain = cut == std::string::npos ? "" : input.substr(cut + 1);
  for (uint32_t algorithm : {static_cast<uint32_t>(CALG_RC4), static_cast<uint32_t>(CALG_3DES)}) {
    std::string cipher, back;
    CEncryption encrypt;
    FUZZ_CHECK(encrypt.Init("Fuzz", passPhrase, algorithm));
    FUZZ_CHECK(encrypt.EncryptString(plain, cipher));
    CEncryption decrypt;
    FUZZ_CHECK(decrypt.Init("Fuzz", passPhrase, algorithm));
    FUZZ_CHECK(decrypt.DecryptString(cipher, back));
    FUZZ_CHECK(back == plain);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input = InputText(data, size);
  CheckDecryptionOfAnyBytes(input);
  CheckReportRoundTrip(input);
  CheckPassPhraseRoundTrip(input);
  return 0;
}
