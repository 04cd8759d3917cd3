#pragma once
// The Debug Settings dialog: the work cycle in seconds, with the version and
// the watched video directories shown.
#include <cstdint>
#include <string>

#include "ui/dialog_logic.h"

class CVantor;

class CDebugSettingsDialog : public DialogLogic {
 public:
  static constexpr int32_t kMinWorkCycleSeconds = 15;
  static constexpr int32_t kMaxWorkCycleSeconds = 1800;

  explicit CDebugSettingsDialog(CVantor& controller);
  const DialogTemplate& Template() const override;
  void OnInitDialog(DialogControls& controls) override;
  bool OnOK(DialogControls& controls) override;

 private:
  int32_t workCycle_ = 600;  // seconds
  std::string versionText_;
  CVantor& controller_;
};

// One line of the directory list: "(O) path" when the directory is watched,
// "(X) path" when it could not be opened.
std::string VideoDirectoryLine(const std::string& path, bool watched);
