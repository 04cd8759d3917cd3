// The messages a host hands to the library: only the agent's own end request
// or a close of the run's own main window ends the run; a host's messages
// for its own windows, whatever their number, are not the agent's.
#include "host/agent_app.h"

#include <gtest/gtest.h>

#include "server_process.h"
#include "ui/main_dialog.h"
#include "ui_site.h"

namespace {

struct MessageCase {
  const char* what;
  HostMessage message;
  bool endsTheRun;
};

TEST(AgentApp, OnlyTheOwnEndRequestOrACloseOfTheOwnMainWindowEndsTheRun) {
  EnsureTestApplication();
  UiSite site;
  site.StoreAccount("127.0.0.1:" + std::to_string(FreeLoopbackPort()), kSiteUser, kSitePassword, "1234");
  CAgentApp app;
  CMainDialog dialog(&app.EndRunRequest());
  dialog.Create();
  void* mainWindow = CMainDialog::WindowOfRun();
  ASSERT_NE(mainWindow, nullptr);
  int hostWindow = 0;

  const MessageCase cases[] = {
      {"a close of a host window", {&hostWindow, kHostMessageClose, 0, 0}, false},
      {"a close without a window", {nullptr, kHostMessageClose, 0, 0}, false},
      {"the end request's number for a host window", {&hostWindow, kHostMessageEndRun, 0, 0}, false},
      {"the agent's own end request", {nullptr, kHostMessageEndRun, 0, 0}, true},
      {"a close of the run's main window", {mainWindow, kHostMessageClose, 0, 0}, true},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.what);
    app.EndRunRequest().Reset();
    EXPECT_EQ(app.PreTranslateMessage(c.message), c.endsTheRun);
    EXPECT_EQ(app.EndRunRequest().IsSet(), c.endsTheRun);
  }
  EXPECT_EQ(dialog.RunModalLoop(), CMainDialog::kResultExit);
}

}  // namespace
