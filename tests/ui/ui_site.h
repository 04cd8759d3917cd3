#pragma once
// A site for one desktop test: a report site whose version checker points at
// a closed port, so it fails at once.
#include "report_site.h"

class UiSite : public ReportSite {
 public:
  UiSite();
};

// The Qt application of the test program, on the offscreen platform unless
// QT_QPA_PLATFORM names another.
void EnsureTestApplication();
