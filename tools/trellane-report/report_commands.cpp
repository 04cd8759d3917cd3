/*
 * Implements trellane-report's commands on whole files. Each reads the file fully, then uses
 * IsPlainReport to tell a clear report from an encrypted one. Encrypt hands a clear report to
 * CEncryption, and decrypt writes DecryptReport's output over the file or to OUT. Show accepts
 * either form and prints the ReportLines split. Every failure goes through Complain, which prints
 * the path and reason on stderr and yields exit 1.
 */
#include "report_commands.h"

#include <cstdint>
#include <cstdio>

#include "common/strformat.h"
#include "crypto/crypt_error.h"
#include "crypto/encryption.h"
#include "crypto/report_decryption.h"
#include "crypto/report_key.h"
#include "platform/errors.h"
#include "platform/file.h"
#include "report_lines.h"

namespace {

constexpr int kFailure = 1;

int Complain(const std::string& path, const std::string& message) {
  std::fprintf(stderr, "trellane-report: %s: %s\n", path.c_str(), message.c_str());
  return kFailure;
}

std::string DescribeError(uint32_t code) {
  const std::string reason = DescribeCryptError(code);
  // When no reason text exists the code prints as 8-digit hex, e.g. "error 0x00000005"; otherwise
  // it prints the reason followed by the decimal code.
  if (reason.empty()) return StrFormat("error 0x%08X", code);
  return StrFormat("%s (error %u)", reason.c_str(), code);
}

bool ReadReport(const std::string& path, std::string* content) {
  if (platform::ReadWholeFile(path, content)) return true;
  Complain(path, "cannot read: " + DescribeError(static_cast<uint32_t>(platform::LastErrorCode())));
  return false;
}

bool EndsWithReportEnd(const std::string& text) {
  const std::string end = kReportEndTag;
  // The size check keeps the offset from going below zero. The tag must be the very last bytes, so
  // a line break after it makes this false.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A report in the clear is shown as it is; anything else must decrypt.
bool ReportText(const std::string& path, std::string* text) {
  std::string content;
  if (!ReadReport(path, &content)) return false;
  if (IsPlainReport(content)) {
    *text = std::move(content);
    return true;
  }
  std::string error;
  // DecryptReport's own error text is shown unchanged.
  if (DecryptReport(content, text, &error)) return true;
  Complain(path, error);
  return false;
}

}  // namespace

int EncryptCommand(const std::string& path) {
  std::string content;
  if (!ReadReport(path, &content)) return kFailure;
  // Both tests must pass: an encrypted file is not encrypted twice, and a clear file cut short
  // before its end tag is refused.
  if (!IsPlainReport(content) || !EndsWithReportEnd(content)) {
    return Complain(path, "not a plain report (it must run from <File> to </File>); "
                          "an encrypted report is not encrypted again");
  }
  CEncryption encryption;
  // Init and EncryptFile short-circuit; GetLastCryptError reports whichever of the two failed.
  if (!encryption.Init(kReportContainerSuffix, kReportPassPhrase, kReportAlgorithm) ||
      !encryption.EncryptFile(path, std::string())) {
    return Complain(path, "encryption failed: " + DescribeError(encryption.GetLastCryptError()));
  }
  return 0;
}

int DecryptCommand(const std::string& path, const std::string& outputPath) {
  std::string content;
  if (!ReadReport(path, &content)) return kFailure;
  // Refuses clear input instead of writing it out unchanged.
  if (IsPlainReport(content)) return Complain(path, "not encrypted (it starts with <File>)");
  std::string text;
  std::string error;
  if (!DecryptReport(content, &text, &error)) return Complain(path, error);
  // Without OUT the decrypted text replaces the input file; the write goes through
  // WriteFileAtomically.
  const std::string& target = outputPath.empty() ? path : outputPath;
  if (!platform::WriteFileAtomically(target, text)) {
    return Complain(target, "cannot write: " +
                                DescribeError(static_cast<uint32_t>(platform::LastErrorCode())));
  }
  return 0;
}

int ShowCommand(const std::string& path) {
  std::string text;
  if (!ReportText(path, &text)) return kFailure;
  for (const std::string& line : ReportLines(text)) {
    // fwrite is used so that bytes such as NUL inside a line are printed too.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
  }
  // A failing flush of stdout, e.g. on a full disk or a closed pipe, makes the command fail.
  return std::fflush(stdout) == 0 ? 0 : kFailure;
}
