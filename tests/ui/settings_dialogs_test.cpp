// The Logs, Setup SMTP and Debug Settings dialogs' logic, on plain control
// values, against the real settings store and report cycle controller.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "config/settings.h"
#include "memory_controls.h"
#include "platform/registry.h"
#include "recorded_message_boxes.h"
#include "report/vantor.h"
#include "ui/debug_settings_dialog.h"
#include "ui/logs_dialog.h"
#include "ui/resource_ids.h"
#include "ui/setup_smtp_dialog.h"
#include "server_process.h"
#include "ui_site.h"

namespace {

using Texts = std::vector<std::string>;

// One text typed into a dialog field and the expected result of OnOK; message is the only box text
// expected when the text is refused.
struct ValidationCase {
  const char* text;
  bool accepted;
  const char* message;  // when refused
};

// OnInitDialog copies the stored log size into the size field and the enabled flag into the
// checkbox.
TEST(LogsDialog, ShowsTheLogSettings) {
  UiSite site;
  TheSettings().SetDiagnosticLogSize(64);
  CLogsDialog dialog;
  MemoryControls controls;
  dialog.OnInitDialog(controls);
  EXPECT_TRUE(controls.checks[kIdcLogEnable]);
  EXPECT_EQ(controls.texts[kIdcLogSize], "64");
}

TEST(LogsDialog, SizeMustBeAPositiveIntegerFrom10To100000) {
  const ValidationCase cases[] = {
      {"10", true, ""},
      {"100000", true, ""},
      {"9", false, "Please enter an integer between 10 and 100000."},
      {"100001", false, "Please enter an integer between 10 and 100000."},
      {"-5", false, "Please enter a positive integer."},
      {"big", false, "Please enter a positive integer."},
  };
  // Each case gets a fresh site, boxes and dialog. The checkbox is cleared before OK: accepted
  // input stores both the size and the disabled flag, and refused input stores neither. Text that
  // fails unsigned parsing (-5, big) gets the positive-integer message, while text that parses but
  // is out of range (9, 100001) gets the range message.
  for (const ValidationCase& c : cases) {
    UiSite site;
    TheSettings().SetDiagnosticLogSize(64);
    RecordedMessageBoxes boxes;
    CLogsDialog dialog;
    MemoryControls controls;
    dialog.OnInitDialog(controls);
    controls.texts[kIdcLogSize] = c.text;
    controls.checks[kIdcLogEnable] = false;
    EXPECT_EQ(dialog.OnOK(controls), c.accepted) << c.text;
    if (c.accepted) {
      EXPECT_TRUE(boxes.shown.empty()) << c.text;
      EXPECT_EQ(TheSettings().ReadLogSize(), std::stoul(c.text));
      EXPECT_FALSE(TheSettings().IsDiagnosticLogEnabled());
      EXPECT_FALSE(TheSettings().ReadLogEnabled());
    } else {
      EXPECT_EQ(boxes.Texts(), Texts{c.message}) << c.text;
      EXPECT_EQ(controls.focused, kIdcLogSize);
      EXPECT_EQ(TheSettings().ReadLogSize(), 64u) << c.text;
      EXPECT_TRUE(TheSettings().IsDiagnosticLogEnabled()) << c.text;
    }
    // Accepted cases turn logging off in the shared settings, so it is switched back on before the
    // next case.
    TheSettings().SetDiagnosticLogEnabled(true);
  }
}

// View opens the log while the size field reads 500 but stores nothing: the field keeps 500 and
// the stored size stays 64.
TEST(LogsDialog, ViewOpensTheJoinedLogAndStoresNothing) {
  UiSite site;
  TheSettings().SetDiagnosticLogSize(64);
  TheSettings().LogPrintf("Diag: something to look at");
  std::string seen = site.UseCopyingViewer();

  CLogsDialog dialog;
  MemoryControls controls;
  dialog.OnInitDialog(controls);
  controls.texts[kIdcLogSize] = "500";
  dialog.OnCommand(kIdcLogView, controls);
  unsetenv("TRELLANE_TEXT_VIEWER");

  // Polls up to 250 times at 20 ms, five seconds in all, for the viewer's copy of the log.
  for (int i = 0; i < 250 && !std::filesystem::exists(seen); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_NE(ReadFileText(seen).find("Diag: something to look at"), std::string::npos);
  EXPECT_EQ(controls.texts[kIdcLogSize], "500");
  EXPECT_EQ(TheSettings().ReadLogSize(), 64u);
}

// An empty server address makes OK fail without a box, and neither the server nor the changed
// login is stored.
TEST(SetupSmtpDialog, EmptyServerAddressDoesNothing) {
  UiSite site;
  TheSettings().SetSmtpServer("mail.example");
  TheSettings().SetSmtpLoginID("agent");
  TheSettings().SetSmtpPassword("pw");
  RecordedMessageBoxes boxes;
  CSetupSmtpDialog dialog;
  MemoryControls controls;
  dialog.OnInitDialog(controls);
  EXPECT_EQ(controls.texts[kIdcSmtpServer], "mail.example");
  EXPECT_EQ(controls.texts[kIdcSmtpLoginId], "agent");
  EXPECT_EQ(controls.texts[kIdcSmtpPassword], "pw");

  controls.texts[kIdcSmtpServer] = "";
  controls.texts[kIdcSmtpLoginId] = "other";
  EXPECT_FALSE(dialog.OnOK(controls));
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(TheSettings().GetSmtpServer(), "mail.example");
  EXPECT_EQ(TheSettings().GetSmtpLoginID(), "agent");
}

// Empty login and password are accepted and overwrite the stored ones.
TEST(SetupSmtpDialog, StoresAnEmptyPasswordAndLogin) {
  UiSite site;
  TheSettings().SetSmtpPassword("old");
  CSetupSmtpDialog dialog;
  MemoryControls controls;
  dialog.OnInitDialog(controls);
  controls.texts[kIdcSmtpServer] = "127.0.0.1:2525";
  controls.texts[kIdcSmtpLoginId] = "";
  controls.texts[kIdcSmtpPassword] = "";
  EXPECT_TRUE(dialog.OnOK(controls));
  EXPECT_EQ(TheSettings().GetSmtpServer(), "127.0.0.1:2525");
  EXPECT_EQ(TheSettings().GetSmtpLoginID(), "");
  EXPECT_EQ(TheSettings().GetSmtpPassword(), "");
}

// 260 bytes is one more than stored texts may hold. The server field is refused by its label and
// focused, and nothing is stored, so the server still reads empty.
TEST(SetupSmtpDialog, RefusesValuesLongerThanTheRegistryKeeps) {
  UiSite site;
  RecordedMessageBoxes boxes;
  CSetupSmtpDialog dialog;
  MemoryControls controls;
  dialog.OnInitDialog(controls);
  controls.texts[kIdcSmtpServer] = std::string(260, 'm');
  EXPECT_FALSE(dialog.OnOK(controls));
  EXPECT_EQ(controls.focused, kIdcSmtpServer);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_NE(boxes.shown[0].text.find("Server Address is too long"), std::string::npos);
  EXPECT_EQ(TheSettings().GetSmtpServer(), "");
}

TEST(DebugSettingsDialog, ShowsTheWaitToTheNearestSecond) {
  // The stored Work Cycle is in milliseconds and is shown in seconds, rounded half up: 600499
  // shows 600 and 600500 shows 601.
  const std::pair<uint32_t, const char*> cases[] = {{600499, "600"}, {600500, "601"}, {15000, "15"}};
  for (const auto& [milliseconds, shown] : cases) {
    UiSite site;
    site.StoreSetting("Work Cycle", milliseconds);
    CVantor controller;
    CDebugSettingsDialog dialog(controller);
    MemoryControls controls;
    dialog.OnInitDialog(controls);
    EXPECT_EQ(controls.texts[kIdcWorkCycle], shown) << milliseconds;
    EXPECT_EQ(controls.texts[kIdcVersion], TheSettings().GetDisplayVersion());
  }
}

TEST(DebugSettingsDialog, WorkCycleMustBeAnIntegerFrom15To1800) {
  // On OK, the seconds times 1000 go to both the controller and the registry. -5 gets the range
  // message, so it parses as a signed number. Non-numbers and empty text get the integer message,
  // and on any refusal the controller keeps 600000.
  const ValidationCase cases[] = {
      {"15", true, ""},
      {"1800", true, ""},
      {"1801", false, "Please enter an integer between 15 and 1800."},
      {"14", false, "Please enter an integer between 15 and 1800."},
      {"-5", false, "Please enter an integer between 15 and 1800."},
      {"ten", false, "Please enter an integer."},
      {"", false, "Please enter an integer."},
  };
  for (const ValidationCase& c : cases) {
    UiSite site;
    site.StoreSetting("Work Cycle", 600000u);
    CVantor controller;
    RecordedMessageBoxes boxes;
    CDebugSettingsDialog dialog(controller);
    MemoryControls controls;
    dialog.OnInitDialog(controls);
    controls.texts[kIdcWorkCycle] = c.text;
    EXPECT_EQ(dialog.OnOK(controls), c.accepted) << c.text;
    if (c.accepted) {
      uint32_t expected = static_cast<uint32_t>(std::stoul(c.text)) * 1000u;
      EXPECT_EQ(controller.GetWorkCycle(), expected);
      EXPECT_EQ(TheSettings().ReadRegDWORD(kSectionNone, "Work Cycle", 0), expected);
      EXPECT_TRUE(boxes.shown.empty());
    } else {
      EXPECT_EQ(boxes.Texts(), Texts{c.message}) << c.text;
      EXPECT_EQ(controls.focused, kIdcWorkCycle);
      EXPECT_EQ(controller.GetWorkCycle(), 600000u) << c.text;
    }
  }
}

// A failed upload is retried after a minute; meanwhile the dialog shows the
// configured cycle, and OK on it leaves the stored value as it was.
TEST(DebugSettingsDialog, WhileAFailedUploadIsRetriedShowsAndKeepsTheConfiguredCycle) {
  UiSite site;
  // No server listens on the port, so the first upload fails and the controller switches its cycle
  // to kRetryWaitMs. The loop waits up to 30 s for that switch.
  site.StoreAccount("127.0.0.1:" + std::to_string(FreeLoopbackPort()), kSiteUser, kSitePassword, "1234");
  site.StoreSetting("Work Cycle", 600400u);
  CVantor controller;
  ASSERT_EQ(controller.SettleAccountAtStart(), AccountStart::kReady);
  controller.StartReporting();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (controller.GetWorkCycle() != kRetryWaitMs && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(controller.GetWorkCycle(), kRetryWaitMs) << "the first upload should have failed";

  CDebugSettingsDialog dialog(controller);
  MemoryControls controls;
  dialog.OnInitDialog(controls);
  // The dialog shows the configured 600400 ms rounded to 600 s, not the retry wait. OK with the
  // unchanged 600 keeps 600400, rather than storing 600 times 1000, which is 600000.
  EXPECT_EQ(controls.texts[kIdcWorkCycle], "600");
  EXPECT_TRUE(dialog.OnOK(controls));
  EXPECT_EQ(TheSettings().ReadRegDWORD(kSectionNone, "Work Cycle", 0), 600400u);
  EXPECT_EQ(controller.GetConfiguredWorkCycle(), 600400u);
  controller.StopReporting();
}

// Writes a video directory list for the controller to read: a count under TOTALVIDEOPATH and one
// VIDEOPATHn string per path, numbered from 0.
void StoreVideoDirectories(const std::vector<std::string>& paths) {
  platform::RegistryKey key;
  key.Create(platform::Hive::kCurrentUser, "SOFTWARE\\Quintrel\\Nolvar\\DISK_USAGE");
  key.SetDword("TOTALVIDEOPATH", static_cast<uint32_t>(paths.size()));
  for (size_t i = 0; i < paths.size(); ++i) key.SetString("VIDEOPATH" + std::to_string(i), paths[i]);
}

// Pre-filling the list checks that leftover lines are cleared before the directories are added.
// Existing directories watched by the running controller are marked (O).
TEST(DebugSettingsDialog, ListsTheVideoDirectoriesWithTheirWatchMark) {
  UiSite site;
  std::string first = site.Directory("video1");
  std::string second = site.Directory("video2");
  StoreVideoDirectories({first, second});
  CVantor controller;
  controller.StartReporting();
  CDebugSettingsDialog dialog(controller);
  MemoryControls controls;
  controls.lines[kIdcVideoDirectories] = {"left over"};
  dialog.OnInitDialog(controls);
  EXPECT_EQ(controls.lines[kIdcVideoDirectories], (Texts{"(O) " + first, "(O) " + second}));
  controller.StopReporting();
}

TEST(DebugSettingsDialog, MarksDirectoriesThatAreNotWatched) {
  UiSite site;
  std::string missing = site.workDir() + "/no-such-video";
  std::string first = site.Directory("video1");
  StoreVideoDirectories({first, missing});
  CVantor controller;
  controller.StartReporting();
  CDebugSettingsDialog dialog(controller);
  MemoryControls controls;
  dialog.OnInitDialog(controls);
  const Texts& lines = controls.lines[kIdcVideoDirectories];
  ASSERT_EQ(lines.size(), 2u);
  // Whether the first stays watched is the video monitor's business; its
  // line carries the mark the monitor reports.
  EXPECT_EQ(lines[0].substr(4), first);
  // A directory that does not exist is marked (X). VideoDirectoryLine builds each line as the
  // mark, a space and the path, as the last two checks show.
  EXPECT_EQ(lines[1], "(X) " + missing);
  EXPECT_EQ(VideoDirectoryLine("D:\\Video", true), "(O) D:\\Video");
  EXPECT_EQ(VideoDirectoryLine("E:\\Video", false), "(X) E:\\Video");
  controller.StopReporting();
}

}  // namespace
