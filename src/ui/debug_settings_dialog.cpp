#include "ui/debug_settings_dialog.h"

#include "common/strformat.h"
#include "config/settings.h"
#include "report/vantor.h"
#include "ui/data_exchange.h"
#include "ui/dialog_controls.h"
#include "ui/dialog_templates.h"
#include "ui/resource_ids.h"

std::string VideoDirectoryLine(const std::string& path, bool watched) {
  return StrFormat("(%s) %s", watched ? "O" : "X", path.c_str());
}

CDebugSettingsDialog::CDebugSettingsDialog(CVantor& controller) : controller_(controller) {}

const DialogTemplate& CDebugSettingsDialog::Template() const { return DebugSettingsDialogTemplate(); }

void CDebugSettingsDialog::OnInitDialog(DialogControls& controls) {
  // The configured cycle in milliseconds, to the nearest second: while a
  // failed upload is retried the controller waits its one-minute retry,
  // which is not a setting and must not be stored as one.
  workCycle_ = static_cast<int32_t>((controller_.GetConfiguredWorkCycle() + 500u) / 1000u);
  versionText_ = TheSettings().GetDisplayVersion();
  controls.ClearLines(kIdcVideoDirectories);
  for (int i = 0; i < controller_.GetVideoDirectoryCount(); ++i) {
    bool watched = false;
    std::string path = controller_.GetVideoDirectory(i, &watched);
    controls.AddLine(kIdcVideoDirectories, VideoDirectoryLine(path, watched));
  }
  controls.SetText(kIdcWorkCycle, std::to_string(workCycle_));
  controls.SetText(kIdcVersion, versionText_);
}

bool CDebugSettingsDialog::OnOK(DialogControls& controls) {
  int32_t seconds = 0;
  if (!ReadSignedNumber(controls, kIdcWorkCycle, seconds)) return false;
  if (!CheckRange(controls, kIdcWorkCycle, seconds, kMinWorkCycleSeconds, kMaxWorkCycleSeconds)) {
    return false;
  }
  // An untouched number keeps the configured cycle as it is, to the
  // millisecond.
  if (seconds == workCycle_) return true;
  workCycle_ = seconds;
  controller_.SetWorkCycle(static_cast<uint32_t>(workCycle_) * 1000u);
  return true;
}
