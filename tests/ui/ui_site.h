#pragma once
// A site for one desktop test: a report site whose version checker points at
// a closed port, so it fails at once.
#include <string>

#include "report_site.h"

class UiSite : public ReportSite {
 public:
  UiSite();

  // Names a text viewer that copies the file it is given to the returned
  // path, whole before the path exists, so a test sees what was opened.
  std::string UseCopyingViewer();
};

// The Qt application of the test program, on the offscreen platform unless
// QT_QPA_PLATFORM names another.
void EnsureTestApplication();
