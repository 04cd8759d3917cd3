#pragma once
// The Logs dialog: switches the diagnostic log on or off and sets its size.
#include <cstdint>

#include "ui/dialog_logic.h"

class CLogsDialog : public DialogLogic {
 public:
  static constexpr uint32_t kMinSizeKb = 10;
  static constexpr uint32_t kMaxSizeKb = 100000;

  CLogsDialog() = default;
  const DialogTemplate& Template() const override;
  void OnInitDialog(DialogControls& controls) override;
  bool OnOK(DialogControls& controls) override;
  // "View" opens the joined log; the dialog keeps its edits.
  void OnCommand(int controlId, DialogControls& controls) override;

 private:
  int32_t enabled_ = 0;
  uint32_t size_ = 0;  // kilobytes
};
