// The desktop host (station.exe, Windows subsystem) under Wine, in a virtual
// desktop on a display of its own, driven the way a site operator drives it:
// a site without a site id gets the Setup dialog; the id and account typed
// into it are accepted after a real upload to pyftpdlib and stored in the
// registry; the agent then reports while the main dialog and the tray icon
// are up, and "Exit" ends the host with 0. A quit message to the host's own
// thread ends the run as well, through the host's message loop.
//
// Every wait polls for the window, value or file with a generous deadline:
// a loaded machine makes Wine slow, never wrong.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ftp_server.h"
#include "win32/screen_area.h"
#include "temp_dir.h"

namespace {

constexpr char kSettingsKey[] = "SOFTWARE\\Quintrel Technologies, Inc.\\TessivaREG";
constexpr auto kWindowDeadline = std::chrono::seconds(120);
constexpr auto kReportDeadline = std::chrono::seconds(180);

// The dialogs' captions and control ids, as the operator sees them.
constexpr wchar_t kSetupCaption[] = L"Setup";
constexpr wchar_t kMainDialogCaption[] = L"Kestrivo Trellane";
constexpr int kIdOk = 1;
constexpr int kIdExit = 2;
constexpr int kIdServerAddress = 2000;
constexpr int kIdSiteId = 2001;
constexpr int kIdUserId = 2004;
constexpr int kIdPassword = 2005;
// The tray icon's callback, as the shell sends it for a double-click.
constexpr UINT kTrayCallbackMessage = WM_APP + 100;
constexpr WPARAM kTrayIconId = 144;

bool PollUntil(const std::function<bool()>& condition, std::chrono::seconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

void SetSetting(const char* name, const std::string& value) {
  RegSetKeyValueA(HKEY_LOCAL_MACHINE, kSettingsKey, name, REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
}

void SetSetting(const char* name, DWORD value) {
  RegSetKeyValueA(HKEY_LOCAL_MACHINE, kSettingsKey, name, REG_DWORD, &value, sizeof value);
}

std::string Setting(const char* name) {
  char data[256] = {};
  DWORD size = sizeof data;
  if (RegGetValueA(HKEY_LOCAL_MACHINE, kSettingsKey, name, RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS) {
    return {};
  }
  return data;
}

// The host and its library copied into a directory of their own, so the
// run's log and downloads stay there; started as the Run key starts it.
class DesktopStation {
 public:
  explicit DesktopStation(const TempDir& directory) : directory_(directory) {
    CopyFileA(STATION_PROGRAM, directory.File("station.exe").c_str(), FALSE);
    CopyFileA(STATION_LIBRARY, directory.File("station.dll").c_str(), FALSE);
  }
  ~DesktopStation() {
    if (process_.hProcess == nullptr) return;
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 99);
    WaitForSingleObject(process_.hProcess, 30000);
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
  }
  DesktopStation(const DesktopStation&) = delete;
  DesktopStation& operator=(const DesktopStation&) = delete;

  bool Start() {
    _putenv_s("TRELLANE_NO_WINDOWS", "");
    std::string commandLine = "\"" + directory_.File("station.exe") + "\" --in-own-directory";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    return CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process_) != FALSE;
  }

  // A top-level window of the host's with this caption, shown or not.
  HWND FindWindowCaptioned(const wchar_t* caption) const {
    struct Search {
      DWORD processId;
      const wchar_t* caption;
      HWND found;
    } search{process_.dwProcessId, caption, nullptr};
    EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL {
          auto* s = reinterpret_cast<Search*>(parameter);
          DWORD owner = 0;
          GetWindowThreadProcessId(window, &owner);
          wchar_t text[128] = {};
          GetWindowTextW(window, text, 128);
          if (owner != s->processId || std::wstring(text) != s->caption) return TRUE;
          s->found = window;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
  }

  HWND WaitForWindow(const wchar_t* caption) const {
    HWND window = nullptr;
    PollUntil([&] { return (window = FindWindowCaptioned(caption)) != nullptr; }, kWindowDeadline);
    return window;
  }

  // The exit code, or -1 when the host has not ended within the deadline.
  long WaitForExit() const {
    if (WaitForSingleObject(process_.hProcess, 180000) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    return static_cast<long>(code);
  }

  DWORD HostThreadId() const { return process_.dwThreadId; }
  std::string Log() const { return ReadFileText(directory_.File("Logs\\Diagnostic.log")); }

 private:
  const TempDir& directory_;
  PROCESS_INFORMATION process_{};
};

// Saves what the virtual desktop shows when TRELLANE_DESKTOP_SHOTS names a
// directory, for people to look at.
void SaveDesktopShot(const char* file) {
  const char* directory = std::getenv("TRELLANE_DESKTOP_SHOTS");
  if (directory == nullptr || *directory == '\0') return;
  SaveScreenArea(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                 std::string(directory) + "\\" + file);
}

// The subsystem a program's PE header names, or 0 when the file is not one.
unsigned SubsystemOf(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  uint32_t headerAt = 0;
  file.seekg(0x3C);
  file.read(reinterpret_cast<char*>(&headerAt), sizeof headerAt);
  IMAGE_NT_HEADERS64 headers{};
  file.seekg(headerAt);
  file.read(reinterpret_cast<char*>(&headers), sizeof headers);
  return file && headers.Signature == IMAGE_NT_SIGNATURE ? headers.OptionalHeader.Subsystem : 0;
}

// The Run key starts station.exe, which opens no console window; the
// console host sits beside it under the same base name.
TEST(StationHosts, TheDesktopHostIsAWindowsProgramAndTheConsoleHostAConsoleOne) {
  EXPECT_EQ(SubsystemOf(STATION_PROGRAM), unsigned{IMAGE_SUBSYSTEM_WINDOWS_GUI});
  EXPECT_EQ(SubsystemOf(STATION_CONSOLE_PROGRAM), unsigned{IMAGE_SUBSYSTEM_WINDOWS_CUI});
}

class StationDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    // The prefix is the run's own; a kept one may hold an earlier site.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kSettingsKey);
    RegCreateKeyA(HKEY_LOCAL_MACHINE, kSettingsKey, &settings_);
    // No update server is reachable from here; a site asks none.
    SetSetting("SelfUpdate", 0);
  }
  void TearDown() override {
    RegCloseKey(settings_);
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kSettingsKey);
  }

  HKEY settings_ = nullptr;
};

TEST_F(StationDesktop, SetupAcceptsTheTypedSiteAfterAnUploadAndTheAgentReportsWithTheDialogUp) {
  TempDir site, server;
  FtpServer ftp;
  ASSERT_TRUE(ftp.Start({{"site4711", "desk-s3cret", server.path()}}));
  SetSetting("Work Cycle", 5000);
  DesktopStation station(site);
  ASSERT_TRUE(station.Start());

  // No site id: the run starts with the Setup dialog.
  HWND setup = station.WaitForWindow(kSetupCaption);
  ASSERT_NE(setup, nullptr) << "no Setup dialog; the log says:\n" << station.Log();
  SetDlgItemTextW(setup, kIdSiteId, L"4711");
  SetDlgItemTextW(setup, kIdServerAddress, Wide(ftp.Address()).c_str());
  SetDlgItemTextW(setup, kIdUserId, L"site4711");
  SetDlgItemTextW(setup, kIdPassword, L"desk-s3cret");
  SaveDesktopShot("desktop-setup.png");
  // Posted: OK runs the acceptance upload before the dialog answers.
  PostMessageW(GetDlgItem(setup, kIdOk), BM_CLICK, 0, 0);
  ASSERT_TRUE(PollUntil([&] { return !IsWindow(setup); }, kReportDeadline))
      << "Setup stayed open; the log says:\n" << station.Log();

  EXPECT_EQ(Setting("NetSiteID"), "4711");
  EXPECT_EQ(Setting("NetSiteIP"), ftp.Address());
  EXPECT_EQ(Setting("NetUserID"), "site4711");
  std::vector<std::string> reports = FilesIn(server.path());
  ASSERT_FALSE(reports.empty()) << "Setup closed without the acceptance upload";
  EXPECT_EQ(reports.front().rfind("4711_", 0), 0u) << reports.front();

  // The operator double-clicks the tray icon: the main dialog shows, and
  // the agent goes on reporting behind it.
  HWND mainDialog = station.FindWindowCaptioned(kMainDialogCaption);
  ASSERT_NE(mainDialog, nullptr);
  PostMessageW(mainDialog, kTrayCallbackMessage, kTrayIconId, WM_LBUTTONDBLCLK);
  ASSERT_TRUE(PollUntil([&] { return IsWindowVisible(mainDialog) != FALSE; }, kWindowDeadline));
  const size_t reportsWithDialogShown = FilesIn(server.path()).size();
  ASSERT_TRUE(PollUntil([&] { return FilesIn(server.path()).size() > reportsWithDialogShown; }, kReportDeadline))
      << "no report while the main dialog was up; the log says:\n" << station.Log();
  EXPECT_TRUE(IsWindowVisible(mainDialog));
  SaveDesktopShot("desktop-main-dialog.png");

  PostMessageW(GetDlgItem(mainDialog, kIdExit), BM_CLICK, 0, 0);
  EXPECT_EQ(station.WaitForExit(), 0);
  const std::string log = station.Log();
  EXPECT_NE(log.find("Trellane started."), std::string::npos) << log;
  EXPECT_NE(log.find("Trellane exited."), std::string::npos) << log;
  EXPECT_EQ(log.find("no notification area"), std::string::npos) << log;
}

TEST_F(StationDesktop, AQuitMessageToTheHostEndsTheRun) {
  TempDir site, server;
  FtpServer ftp;
  ASSERT_TRUE(ftp.Start({{"site4711", "desk-s3cret", server.path()}}));
  SetSetting("NetSiteID", "4711");
  SetSetting("NetSiteIP", ftp.Address());
  SetSetting("NetUserID", "site4711");
  SetSetting("NetPassword", "desk-s3cret");
  DesktopStation station(site);
  ASSERT_TRUE(station.Start());
  // A stored account: the run goes straight to its hidden main dialog.
  ASSERT_NE(station.WaitForWindow(kMainDialogCaption), nullptr) << station.Log();
  EXPECT_EQ(station.FindWindowCaptioned(kSetupCaption), nullptr);

  ASSERT_TRUE(PostThreadMessageW(station.HostThreadId(), WM_QUIT, 0, 0));
  EXPECT_EQ(station.WaitForExit(), 0);
  EXPECT_NE(station.Log().find("Trellane exited."), std::string::npos) << station.Log();
}

}  // namespace
