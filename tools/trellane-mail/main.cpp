// trellane-mail: sends a file through the stored SMTP account and says
// whether the server took it, or which step failed with which reply code.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "config/settings.h"
#include "mail/send_mail_command.h"
#include "mail_command_line.h"

namespace {

constexpr int kNotDelivered = 1;
constexpr int kUsageError = 2;

int UsageError(const std::string& message) {
  std::fprintf(stderr, "trellane-mail: %s\n%s", message.c_str(), kMailUsage);
  return kUsageError;
}

// A path that names no file is a typing error, caught before anything is
// sent. Whether the file can really be read shows only when the message is
// rendered, and the send result says so.
bool CheckIsFile(const std::string& path, std::string* error) {
  std::error_code code;
  if (!std::filesystem::is_regular_file(path, code)) {
    *error = "cannot read " + path + ": " + (code ? code.message() : "not a regular file");
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  MailCommandLine line;
  std::string error;
  if (!ParseMailCommandLine(std::vector<std::string>(argv + 1, argv + argc), &line, &error)) {
    return UsageError(error);
  }
  if (line.help) {
    std::fputs(kMailUsage, stdout);
    return 0;
  }
  if (!CheckIsFile(line.file, &error)) {
    std::fprintf(stderr, "trellane-mail: %s\n", error.c_str());
    return kUsageError;
  }

  CSettings& settings = TheSettings();
  SendMailFields fields;
  fields.to = line.to;
  fields.from = line.from;
  fields.subject = line.subject;
  fields.message = line.message;
  fields.attachment = line.file;
  fields.serverAddress = settings.GetSmtpServer();
  fields.userId = settings.GetSmtpLoginID();
  fields.password = settings.GetSmtpPassword();
  fields.security = static_cast<SmtpSecurity>(settings.GetSmtpSecurity());
  fields.caFile = settings.GetSmtpCaFile();

  const SendMailResult result = SendMail(fields);
  const std::string text = DescribeSendMailResult(result);
  // From a terminal the user means to send that file: a mail without it
  // did not do the job, though the server took it.
  if (!result.Sent() || result.AttachmentOmitted()) {
    std::fprintf(stderr, "trellane-mail: %s\n", text.c_str());
    return kNotDelivered;
  }
  std::printf("trellane-mail: %s\n", text.c_str());
  return 0;
}
