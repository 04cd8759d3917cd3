#pragma once
// The status elements of a report and the values last written into one.
#include "platform/file.h"

struct ReportedStatus {
  int cameraCount = 0;
  int onMask = 0;      // bit i: camera i is on
  int signalMask = 0;  // bit i: camera i receives a signal
};

// Appends "<CAMERACOUNT>", "<CAMERAON>" and "<SIGNALON>", in this order, each
// only when its value differs from the one last written, and remembers what
// was written. The values last written are shared by the whole process and
// start at 0. False when a write failed: that element and the ones after it
// count as not written.
bool WriteStatusElements(const ReportedStatus& status, platform::File& reportFile);

// Settles the values written since the last call: kept as reported when the
// report reached the server, else written again by the next report.
void SettleStatusElements(bool delivered);
