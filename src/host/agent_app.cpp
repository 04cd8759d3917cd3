#include "host/agent_app.h"

#include "config/settings.h"
#if defined(TRELLANE_WITH_UI)
#include "ui/main_dialog.h"
#include "ui/qt_application.h"
using RunMainDialog = CMainDialog;
#elif defined(TRELLANE_WITH_WIN32_UI)
#include "ui/win32/win32_application.h"
#include "ui/win32/win32_main_dialog.h"
using RunMainDialog = CWin32MainDialog;
#endif
#if defined(TRELLANE_WITH_UI) || defined(TRELLANE_WITH_WIN32_UI)
#define TRELLANE_WITH_A_DESKTOP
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
#ifdef TRELLANE_WITH_A_DESKTOP
  return message.message == kHostMessageClose && message.window != nullptr &&
         message.window == RunMainDialog::WindowOfRun();
#else
  return false;
#endif
}

bool CAgentApp::PreTranslateMessage(const HostMessage& message) {
  if (EndsTheRun(message)) {
    endRun_.Set();
    return true;
  }
#ifdef TRELLANE_WITH_A_DESKTOP
  return FilterUiMessage(&message);
#else
  return false;
#endif
}

bool CAgentApp::OnIdle(long count) {
#ifdef TRELLANE_WITH_A_DESKTOP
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
