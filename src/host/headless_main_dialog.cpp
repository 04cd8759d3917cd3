/*
 * Runs the driver without a window: Create starts it, and RunModalLoop returns the start's result
 * at once or blocks until the watch thread posts an ending.
 */
#include "host/headless_main_dialog.h"

CHeadlessMainDialog::CHeadlessMainDialog(platform::ManualResetEvent* endRun)
    : driver_(std::make_unique<CRunDriver>(static_cast<RunFace&>(*this), endRun)) {}

CHeadlessMainDialog::~CHeadlessMainDialog() = default;

void CHeadlessMainDialog::Create() { startResult_ = driver_->Start(); }

void CHeadlessMainDialog::EndRunFromWatch(int result, bool /*hostRequest*/) {
  watchResult_ = result;
  ended_.Set();
}

int CHeadlessMainDialog::RunModalLoop() {
  int result = startResult_ ? *startResult_ : (ended_.Wait(platform::kInfinite), watchResult_.load());
  driver_->LoopEnded();
  return result;
}
