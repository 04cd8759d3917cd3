/*
 * Writes the report's envelope: Start creates the file and its opening elements, sources append
 * through file(), and End closes it. Both log failures through Fail, which reads the platform's
 * last error code.
 */
#include "report/report_document.h"

#include <ctime>

#include "common/strformat.h"
#include "config/settings.h"
#include "platform/errors.h"
#include "report/curr_comp_time.h"

namespace {
constexpr size_t kMaxErrorText = 255;
}

CReportDocument::~CReportDocument() = default;

bool CReportDocument::Start(const std::string& path, const std::string& versionText) {
  using platform::File;
  if (!file_.Open(path, File::Access::kWrite, File::Disposition::kCreateAlways, File::Share::kExclusive)) {
    return Fail("XMLStart()");
  }
  const std::time_t now = std::time(nullptr);
  const std::string head = "<File>\r\n" + StrFormat("<CurrCompTime>%d</CurrCompTime>", CurrCompTime(now)) +
                           StrFormat("<Version>%s</Version>", versionText.c_str());
  if (!file_.Write(head)) {
    // Close may change the last error code, so the write's error is saved and restored for Fail to
    // log.
    long error = platform::LastErrorCode();
    file_.Close();
    platform::SetLastErrorCode(error);
    return Fail("XMLStart()");
  }
  return true;
}

bool CReportDocument::Fail(const char* step) {
  std::string message = platform::ErrorMessage(platform::LastErrorCode()).substr(0, kMaxErrorText);
  TheSettings().LogPrintf("%s Error: %s", step, message.c_str());
  return false;
}

bool CReportDocument::End() {
  bool ended = file_.AppendWhole("</File>");
  // Captured before Close for the same reason; the file is closed whether or not the append
  // succeeded.
  long error = platform::LastErrorCode();
  file_.Close();
  if (ended) return true;
  platform::SetLastErrorCode(error);
  return Fail("XMLEnd()");
}
