/*
 * Loads the diagnostic log switch and size from the settings into the Logs dialog, and on OK
 * validates the size, keeps both values and writes them back. View opens the log without closing
 * the dialog.
 */
#include "ui/logs_dialog.h"

#include <string>

#include "config/settings.h"
#include "ui/data_exchange.h"
#include "ui/dialog_controls.h"
#include "ui/dialog_templates.h"
#include "ui/resource_ids.h"

const DialogTemplate& CLogsDialog::Template() const { return LogsDialogTemplate(); }

void CLogsDialog::OnInitDialog(DialogControls& controls) {
  CSettings& settings = TheSettings();
  enabled_ = settings.IsDiagnosticLogEnabled() ? 1 : 0;
  size_ = settings.GetDiagnosticLogSize();
  controls.SetChecked(kIdcLogEnable, enabled_ != 0);
  controls.SetText(kIdcLogSize, std::to_string(size_));
}

bool CLogsDialog::OnOK(DialogControls& controls) {
  int32_t enabled = controls.IsChecked(kIdcLogEnable) ? 1 : 0;
  uint32_t size = 0;
  // A non-number, or a size outside kMinSizeKb to kMaxSizeKb, returns false, which keeps the
  // dialog open with nothing stored. The members change only after both checks pass.
  if (!ReadUnsignedNumber(controls, kIdcLogSize, size)) return false;
  if (!CheckRange(controls, kIdcLogSize, size, kMinSizeKb, kMaxSizeKb)) return false;
  enabled_ = enabled;
  size_ = size;
  CSettings& settings = TheSettings();
  settings.SetDiagnosticLogEnabled(enabled_ != 0);
  settings.SetDiagnosticLogSize(size_);
  return true;
}

void CLogsDialog::OnCommand(int controlId, DialogControls& /*controls*/) {
  if (controlId == kIdcLogView) TheSettings().ViewDiagnosticLog();
}
