#include "host/agent_app.h"

#include "config/settings.h"
#ifdef TRELLANE_WITH_UI
#include "ui/main_dialog.h"
#include "ui/qt_application.h"
#endif

CAgentApp::CAgentApp() {
  // The settings object is made first, so that it outlives this object and
  // the log is joined a last time after everything else is gone.
  TheSettings();
  initialized_ = InitInstance();
}

CAgentApp::~CAgentApp() = default;

bool CAgentApp::InitInstance() {
  // POSIX sockets need no start-up, unlike Windows Sockets; the FTP and SMTP
  // clients set their own up on first use.
  return true;
}

bool CAgentApp::EndsTheRun(const HostMessage& message) {
  if (message.message == kHostMessageEndRun && message.window == nullptr) return true;
#ifdef TRELLANE_WITH_UI
  return message.message == kHostMessageClose && message.window != nullptr &&
         message.window == CMainDialog::WindowOfRun();
#else
  return false;
#endif
}

bool CAgentApp::PreTranslateMessage(const HostMessage& message) {
  if (EndsTheRun(message)) {
    endRun_.Set();
    return true;
  }
#ifdef TRELLANE_WITH_UI
  return FilterUiMessage(&message);
#else
  return false;
#endif
}

bool CAgentApp::OnIdle(long count) {
#ifdef TRELLANE_WITH_UI
  if (count == 0) ProcessUiIdle();
#else
  (void)count;
#endif
  return false;
}

CAgentApp& TheAgentApp() {
  static CAgentApp app;
  return app;
}
