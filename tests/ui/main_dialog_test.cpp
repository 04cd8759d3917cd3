// The hidden main dialog of a run: the start decision with the Setup
// dialog, the tray menu, the accelerator, the log commands and the ways a
// run ends.
#include "ui/main_dialog.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <thread>

#include "config/settings.h"
#include "platform/paths.h"
#include "modal_user.h"
#include "recorded_message_boxes.h"
#include "report/vantor.h"
#include "ui/qt_application.h"
#include "ui/resource_ids.h"
#include "ui/tray_icon.h"
#include "ui_site.h"

namespace {

using Texts = std::vector<std::string>;

// Each test constructs its own UiSite and recorded message boxes, which answer boxes in place of a
// person. The Qt application is ensured once per suite before any dialog is made.
class MainDialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureTestApplication(); }

  // A site that starts reporting without asking; nothing listens on its
  // server port, so its cycles fail at once.
  void StoreUnreachableAccount() {
    site_.StoreAccount("127.0.0.1:" + std::to_string(FreeLoopbackPort()), kSiteUser, kSitePassword, "1234");
  }

  UiSite site_;
  RecordedMessageBoxes boxes_;
};

// Returns the first top-level action whose text matches exactly, or null; it does not search
// submenus.
QAction* FindAction(QMenu& menu, const QString& text) {
  for (QAction* action : menu.actions()) {
    if (action->text() == text) return action;
  }
  return nullptr;
}

// Chooses "<submenu> / Diagnostic.log", or a plain item when submenu is empty.
void Choose(CMainDialog& dialog, const QString& submenu, const QString& item) {
  QMenu& menu = dialog.Tray().Menu();
  // The menu is never really shown here, so aboutToShow is emitted by hand to let the dialog build
  // its items as it would when the user opens the menu.
  emit menu.aboutToShow();
  QAction* action = FindAction(menu, submenu.isEmpty() ? item : submenu);
  ASSERT_NE(action, nullptr) << submenu.toStdString() << item.toStdString();
  // For a submenu, the first lookup finds the submenu's own action and this one finds the item
  // inside it.
  if (!submenu.isEmpty()) action = FindAction(*action->menu(), item);
  ASSERT_NE(action, nullptr);
  action->trigger();
}

// Runs the host's own loop on this thread: 0 when a quit request was
// waiting for it (it is delivered as the loop starts), 7 when none was.
int HostLoopResult() {
  // With no quit request pending, the single-shot timer ends exec after 250 ms with 7, so the loop
  // cannot hang the test.
  QTimer giveUp;
  giveUp.setSingleShot(true);
  QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(7); });
  giveUp.start(250);
  return QCoreApplication::exec();
}

// Cancel in the Setup dialog leaves no site id stored and no files written. The run ends with
// kResultQuit, which also leaves a quit request that HostLoopResult reports as 0.
TEST_F(MainDialogTest, WithoutASiteIdTheSetupDialogAsksAndCancelEndsTheRun) {
  bool asked = false;
  // Registered before Create, since Create only returns after the modal Setup dialog has closed.
  WhenModalDialogShows([&asked](QtTemplateDialog& setup) {
    asked = setup.objectName() == QString::number(kIddSetup);
    Click(setup, kIdCancel);
  });
  CMainDialog dialog;
  dialog.Create();
  EXPECT_TRUE(asked);
  EXPECT_FALSE(dialog.IsReportingStarted());
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.RunModalLoop(), CMainDialog::kResultQuit);
  EXPECT_EQ(HostLoopResult(), 0);
  // "<missing>" is what StoredSetting gives for a value absent from the registry.
  EXPECT_EQ(site_.StoredSetting("NetSiteID"), "<missing>");
  EXPECT_TRUE(FilesIn(site_.workDir()).empty());
}

TEST_F(MainDialogTest, TheHostsEndRequestClosesTheSetupDialogAndEndsTheRun) {
  // The end request is set from another thread while the Setup dialog is modal. The dialog must
  // close and Create must return without reporting having started.
  platform::ManualResetEvent hostEndRequest;
  bool asked = false;
  QTimer::singleShot(0, [&] {
    asked = QApplication::activeModalWidget() != nullptr;
    // As Ctrl-C reaches the host: from a thread of its own.
    std::thread([&hostEndRequest] { hostEndRequest.Set(); }).join();
  });
  CMainDialog dialog(&hostEndRequest);
  dialog.Create();
  EXPECT_TRUE(asked);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_FALSE(dialog.IsReportingStarted());
  EXPECT_EQ(dialog.RunModalLoop(), CMainDialog::kResultExit);
  // RunModalLoop consumes the request: it returns kResultExit and leaves the event reset.
  EXPECT_FALSE(hostEndRequest.IsSet());
}

TEST_F(MainDialogTest, WithoutAScreenAMissingSiteIdEndsTheRunInsteadOfAsking) {
  // While the UI is non-interactive, Create must not open the Setup dialog; if it did, the timer
  // would reject it and set asked.
  SetUiInteractive(false);
  bool asked = false;
  QTimer::singleShot(0, [&asked] {
    if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      asked = true;
      modal->reject();
    }
  });
  CMainDialog dialog;
  dialog.Create();
  // Switched back right after Create, so the assertions below and later tests run interactive
  // again.
  SetUiInteractive(true);
  EXPECT_FALSE(asked);
  EXPECT_EQ(dialog.RunModalLoop(), CMainDialog::kResultQuit);
  EXPECT_NE(site_.LogText().find("no screen to show the Setup dialog on"), std::string::npos);
}

// Starts a real FTP server with read-write access. After OK in Setup with id 1234, reporting
// starts, no box is shown, and an uploaded file name begins with 1234_.
TEST_F(MainDialogTest, AFreshSiteIsSetUpThroughTheSetupDialogAgainstTheServer) {
  FtpServer server;
  ASSERT_TRUE(server.Start({{kSiteUser, kSitePassword, site_.FtpDir("site"), kFtpReadWrite}}));
  site_.StoreSetting("NetSiteIP", server.Address());
  site_.StoreSetting("NetUserID", kSiteUser);
  site_.StoreSetting("NetPassword", kSitePassword);
  WhenModalDialogShows([](QtTemplateDialog& setup) {
    setup.Controls().SetText(kIdcSiteId, "1234");
    Click(setup, kIdOk);
  });
  CMainDialog dialog;
  dialog.Create();
  EXPECT_TRUE(dialog.IsReportingStarted());
  EXPECT_TRUE(boxes_.shown.empty());
  EXPECT_EQ(site_.StoredSetting("NetSiteID"), "1234");
  Texts uploaded = FilesIn(site_.FtpDir("site"));
  ASSERT_FALSE(uploaded.empty());
  // rfind at position 0 only matches at the start of the name, so this tests a prefix.
  EXPECT_EQ(uploaded[0].rfind("1234_", 0), 0u);

  Choose(dialog, "", "Exit");
  EXPECT_EQ(dialog.RunModalLoop(), CMainDialog::kResultExit);
}

// aboutToShow is emitted three times. Each time the items must be the same, and there must be
// exactly three direct child submenus, each holding only Diagnostic.log, so repeated opening does
// not pile up submenus.
TEST_F(MainDialogTest, TheTrayMenuHoldsOneSetOfLogSubmenusHoweverOftenItOpens) {
  StoreUnreachableAccount();
  CMainDialog dialog;
  dialog.Create();
  // Offscreen there is no notification area: the run goes on without it.
  EXPECT_TRUE(dialog.IsReportingStarted());
  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    EXPECT_NE(site_.LogText().find("Diag: no notification area"), std::string::npos);
  }
  EXPECT_EQ(dialog.Tray().Icon().toolTip(), "Vududizir Trellane");
  EXPECT_FALSE(dialog.Tray().Icon().icon().isNull());
  QMenu& menu = dialog.Tray().Menu();
  for (int showing = 0; showing < 3; ++showing) {
    emit menu.aboutToShow();
    Texts items;
    for (QAction* action : menu.actions()) {
      items.push_back(action->isSeparator() ? "-" : action->text().toStdString());
      if (action->menu() != nullptr) {
        ASSERT_EQ(action->menu()->actions().size(), 1);
        EXPECT_EQ(action->menu()->actions()[0]->text(), "Diagnostic.log");
      }
    }
    EXPECT_EQ(items, (Texts{"Setup...", "-", "Restore", "-", "Show Log", "Clear Log", "Mail Log", "Exit"}));
    EXPECT_EQ(menu.findChildren<QMenu*>(Qt::FindDirectChildrenOnly).size(), 3);
  }
}

// Each case uses a fresh dialog with the same host event. Tray Exit and a host request give
// kResultExit, the Exit button gives kResultQuit, and setting the new-version event gives
// kResultNewVersion.
TEST_F(MainDialogTest, EachWayToEndTheRunGivesItsResult) {
  struct Case {
    const char* how;
    std::function<void(CMainDialog&)> end;
    int result;
  };
  platform::ManualResetEvent hostEndRequest;
  const Case cases[] = {
      {"tray Exit", [](CMainDialog& d) { Choose(d, "", "Exit"); }, CMainDialog::kResultExit},
      {"Exit button", [](CMainDialog& d) { Click(d, kIdCancel); }, CMainDialog::kResultQuit},
      {"new version", [](CMainDialog& d) { d.NewVersionEvent().Set(); }, CMainDialog::kResultNewVersion},
      {"host request", [&hostEndRequest](CMainDialog&) { hostEndRequest.Set(); }, CMainDialog::kResultExit},
  };
  for (const Case& c : cases) {
    StoreUnreachableAccount();
    CMainDialog dialog(&hostEndRequest);
    dialog.Create();
    c.end(dialog);
    EXPECT_EQ(dialog.RunModalLoop(), c.result) << c.how;
    EXPECT_FALSE(hostEndRequest.IsSet()) << c.how;
    // Only the Exit button leaves a quit request for the host's own loop.
    EXPECT_EQ(HostLoopResult(), c.result == CMainDialog::kResultQuit ? 0 : 7) << c.how;
  }
}

// The debug button starts hidden. Ctrl+Alt+Shift with the accelerator key toggles it, and the key
// without Shift leaves it hidden. The dialog is restored and awaited as the active window before
// the keys are sent.
TEST_F(MainDialogTest, TheAcceleratorShowsAndHidesTheDebugSettingsButton) {
  StoreUnreachableAccount();
  CMainDialog dialog;
  dialog.Create();
  QWidget* button = FindControl(dialog, kIdcDebugSettings);
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->isHidden());
  dialog.OnCommand(kCmdRestore);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  const Qt::KeyboardModifiers chord = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
  QTest::keyClick(&dialog, CMainDialog::kAcceleratorKey, chord);
  EXPECT_FALSE(button->isHidden());
  QTest::keyClick(&dialog, CMainDialog::kAcceleratorKey, chord);
  EXPECT_TRUE(button->isHidden());
  QTest::keyClick(&dialog, CMainDialog::kAcceleratorKey, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_TRUE(button->isHidden());
}

// Double-clicking the tray icon shows the dialog, and the minimize button hides it. A system
// minimize also hides it, but asynchronously, hence the wait; the dialog then reports not
// minimized, so it was hidden rather than iconified.
TEST_F(MainDialogTest, DoubleClickRestoresAndMinimizeHides) {
  StoreUnreachableAccount();
  CMainDialog dialog;
  dialog.Create();
  EXPECT_FALSE(dialog.isVisible());
  emit dialog.Tray().Icon().activated(QSystemTrayIcon::DoubleClick);
  EXPECT_TRUE(dialog.isVisible());
  Click(dialog, kIdcMinimize);
  EXPECT_FALSE(dialog.isVisible());
  dialog.OnCommand(kCmdRestore);
  EXPECT_TRUE(dialog.isVisible());
  dialog.showMinimized();
  QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 5000);
  EXPECT_FALSE(dialog.isMinimized());
}

// UseCopyingViewer points the viewer environment variable at a viewer that copies the opened file.
// The variable is unset right after the command, so it does not reach later tests.
TEST_F(MainDialogTest, ShowLogOpensTheJoinedLogAndClearLogAsksFirst) {
  StoreUnreachableAccount();
  CMainDialog dialog;
  dialog.Create();
  TheSettings().LogPrintf("Diag: a line to keep");

  std::string seen = site_.UseCopyingViewer();
  Choose(dialog, "Show Log", "Diagnostic.log");
  QCoreApplication::processEvents();
  unsetenv("TRELLANE_TEXT_VIEWER");
  // The viewer runs outside the call, so the test waits up to five seconds for its copy.
  QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(seen), 5000);
  EXPECT_NE(ReadFileText(seen).find("Diag: a line to keep"), std::string::npos);

  // Answering No to the yes/no box keeps the line, answering Yes clears it, and each Clear Log
  // shows exactly one box.
  boxes_.answers = {MessageAnswer::kNo};
  Choose(dialog, "Clear Log", "Diagnostic.log");
  QCoreApplication::processEvents();
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].text, "Do you want to clear diagnostic log?");
  EXPECT_EQ(boxes_.shown[0].buttons, MessageButtons::kYesNo);
  EXPECT_NE(site_.LogText().find("Diag: a line to keep"), std::string::npos);

  boxes_.answers = {MessageAnswer::kYes};
  Choose(dialog, "Clear Log", "Diagnostic.log");
  QCoreApplication::processEvents();
  EXPECT_EQ(boxes_.shown.size(), 2u);
  EXPECT_EQ(site_.LogText().find("Diag: a line to keep"), std::string::npos);
}

// Logging is switched off after writing a line, yet Mail Log must still attach the joined log
// file. The mail dialog opens during processEvents, where the handler reads the attachment path
// from a control and cancels.
TEST_F(MainDialogTest, MailLogAttachesTheJoinedLogEvenWithLoggingSwitchedOff) {
  StoreUnreachableAccount();
  CMainDialog dialog;
  dialog.Create();
  TheSettings().LogPrintf("Diag: a line to mail");
  TheSettings().SetDiagnosticLogEnabled(false);
  std::string attachment;
  Choose(dialog, "Mail Log", "Diagnostic.log");
  WhenModalDialogShows([&attachment](QtTemplateDialog& sendMail) {
    EXPECT_EQ(sendMail.objectName(), "148");
    attachment = sendMail.Controls().GetText(2016);
    Click(sendMail, kIdCancel);
  });
  QCoreApplication::processEvents();
  // Re-enabled before the assertions, so a failing ASSERT cannot return with logging left off.
  TheSettings().SetDiagnosticLogEnabled(true);
  ASSERT_FALSE(attachment.empty());
  EXPECT_EQ(platform::FileNameOf(attachment), "Diagnostic.log");
  EXPECT_NE(ReadFileText(attachment).find("Diag: a line to mail"), std::string::npos);
}

}  // namespace
