/*
 * Builds the agent's six dialog templates in code, each as a caption, a font, a size in dialog
 * units and a list of controls. Each template is handed out by an accessor that builds it on its
 * first call and returns that same object afterwards. Dialog fills the header fields every
 * template shares, and each Make function then sets its flags and lists its controls in the order
 * toolkit code receives them. Find is DialogTemplate's lookup over that list.
 */
#include "ui/dialog_templates.h"

#include "ui/resource_ids.h"

namespace {

// The font and point size are shared by every template through Dialog, so a change here applies to
// all six dialogs at once.
constexpr char kFont[] = "MS Sans Serif";
constexpr int kFontPoints = 8;

using K = ControlKind;

// Sets only the shared header fields: minimizeBox, applicationWindow and controls stay false,
// false and empty until the caller sets them.
DialogTemplate Dialog(int id, const char* caption, int width, int height) {
  DialogTemplate t;
  t.id = id;
  t.caption = caption;
  t.fontName = kFont;
  t.pointSize = kFontPoints;
  t.width = width;
  t.height = height;
  return t;
}

DialogTemplate MakeMain() {
  // Only the main dialog gets a minimize box and a taskbar button.
  DialogTemplate t = Dialog(kIddMainDialog, "Kestrivo Trellane", 223, 146);
  t.minimizeBox = true;
  t.applicationWindow = true;
  // Each entry fills id, kind, text, x, y, width and height in that order, and a missing style
  // leaves kStyleNone. The Debug Settings button starts hidden and is shown or hidden again only
  // through the Ctrl+Alt+Shift accelerator. Exit carries kIdCancel, so the button, Escape and
  // closing the window all run the same command.
  t.controls = {
      {kIdcVersions, K::kStatic, "Versions", 23, 10, 182, 8},
      {kIdcSetupFtp, K::kPushButton, "Setup FTP", 23, 31, 68, 14},
      {kIdcSetupSmtp, K::kPushButton, "Setup SMTP", 23, 50, 68, 14},
      {kIdcLogsSettings, K::kPushButton, "Logs Settings", 23, 69, 68, 14},
      {kIdcDebugSettings, K::kPushButton, "Debug Settings", 23, 88, 68, 14, kStyleHidden},
      {kIdcMinimize, K::kPushButton, "Minimize", 87, 119, 50, 14},
      {kIdCancel, K::kPushButton, "Exit", 157, 119, 50, 14},
  };
  return t;
}

DialogTemplate MakeSetup() {
  DialogTemplate t = Dialog(kIddSetup, "Setup", 209, 110);
  // Only the site name row is ever visible: the login rows carry kStyleHidden, so their controls
  // exist and answer to their ids but are never shown.
  t.controls = {
      {kIdOk, K::kPushButton, "OK", 34, 76, 50, 14, kStyleDefaultButton},
      {kIdCancel, K::kPushButton, "Cancel", 115, 76, 50, 14},
      {kIdcStatic, K::kGroupBox, "Vududizir Info", 7, 7, 195, 30},
      {kIdcStatic, K::kStatic, "Site Name: ", 17, 19, 41, 11},
      {kIdcSiteId, K::kEdit, "", 78, 17, 112, 14},
      {kIdcStatic, K::kGroupBox, "Settings to Login to Vududizir Server", 7, 36, 185, 10, kStyleHidden},
      {kIdcStatic, K::kStatic, "IP Address: ", 7, 46, 55, 10, kStyleHidden},
      {kIdcServerAddress, K::kEdit, "", 68, 44, 112, 14, kStyleHidden},
      {kIdcStatic, K::kStatic, "User ID:", 14, 52, 33, 11, kStyleHidden},
      {kIdcUserId, K::kEdit, "", 75, 50, 112, 14, kStyleHidden},
      {kIdcStatic, K::kStatic, "Password", 20, 56, 40, 12, kStyleHidden},
      {kIdcPassword, K::kEdit, "", 81, 55, 112, 14, kStyleHidden | kStylePassword},
  };
  return t;
}

DialogTemplate MakeSetupSmtp() {
  DialogTemplate t = Dialog(kIddSetupSmtp, "Setup SMTP", 279, 81);
  t.controls = {
      {kIdOk, K::kPushButton, "OK", 51, 60, 50, 14, kStyleDefaultButton},
      {kIdCancel, K::kPushButton, "Cancel", 181, 60, 50, 14},
      {kIdcStatic, K::kStatic, "Server Address:", 17, 22, 51, 8},
      {kIdcSmtpServer, K::kEdit, "", 78, 18, 182, 14},
      {kIdcStatic, K::kStatic, "User ID: ", 41, 37, 29, 8},
      {kIdcSmtpLoginId, K::kEdit, "", 78, 34, 66, 14},
      {kIdcStatic, K::kStatic, "Password: ", 151, 37, 36, 8},
      {kIdcSmtpPassword, K::kEdit, "", 194, 34, 66, 14, kStylePassword},
  };
  return t;
}

DialogTemplate MakeLogs() {
  DialogTemplate t = Dialog(kIddLogs, "Logs", 242, 123);
  // View is a push button that neither confirms nor cancels, so pressing it goes to the dialog
  // logic's OnCommand and the dialog stays open.
  t.controls = {
      {kIdOk, K::kPushButton, "OK", 43, 102, 50, 14, kStyleDefaultButton},
      {kIdCancel, K::kPushButton, "Cancel", 147, 102, 50, 14},
      {kIdcStatic, K::kGroupBox, "Diagnostic:", 15, 15, 214, 34},
      {kIdcLogEnable, K::kAutoCheckBox, "Enable", 21, 30, 38, 10},
      {kIdcStatic, K::kStatic, "Size (KB): ", 74, 31, 34, 8},
      {kIdcLogSize, K::kEdit, "", 113, 28, 40, 14},
      {kIdcLogView, K::kPushButton, "View", 173, 28, 50, 14},
  };
  return t;
}

DialogTemplate MakeDebugSettings() {
  DialogTemplate t = Dialog(kIddDebugSettings, "Debug Settings", 217, 170);
  // Only the version line, the work cycle edit and the directory list have their own ids, and
  // every label shares kIdcStatic. The list box takes kStyleNoSelection, so its lines can only be
  // read.
  t.controls = {
      {kIdOk, K::kPushButton, "OK", 47, 149, 50, 14, kStyleDefaultButton},
      {kIdCancel, K::kPushButton, "Cancel", 118, 149, 50, 14},
      {kIdcVersion, K::kStatic, "Version: ", 19, 15, 180, 8},
      {kIdcStatic, K::kGroupBox, "Work Cycle", 19, 33, 181, 30},
      {kIdcStatic, K::kStatic, "Report every ", 31, 48, 44, 8},
      {kIdcWorkCycle, K::kEdit, "", 91, 45, 40, 14},
      {kIdcStatic, K::kStatic, "seconds", 144, 48, 28, 8},
      {kIdcStatic, K::kStatic, "Monitored Video Directories:", 19, 76, 90, 8},
      {kIdcVideoDirectories, K::kListBox, "", 19, 88, 181, 40,
       kStyleNoSelection | kStyleVerticalScroll | kStyleBorder},
  };
  return t;
}

DialogTemplate MakeSendMail() {
  DialogTemplate t = Dialog(kIddSendMail, "Send Mail", 282, 274);
  // Controls in the order the Tab key walks them.
  t.controls = {
      {kIdcStatic, K::kStatic, "To: ", 14, 17, 52, 8},
      {kIdcMailTo, K::kEdit, "", 70, 14, 198, 14},
      {kIdcStatic, K::kStatic, "CC: ", 14, 41, 52, 8, kStyleDisabled},
      {kIdcMailCc, K::kEdit, "", 70, 38, 198, 14, kStyleDisabled},
      {kIdcStatic, K::kStatic, "From: ", 14, 65, 52, 8},
      {kIdcMailFrom, K::kEdit, "", 70, 62, 198, 14},
      {kIdcStatic, K::kStatic, "Subject: ", 14, 89, 52, 8},
      {kIdcMailSubject, K::kEdit, "", 70, 86, 198, 14},
      {kIdcStatic, K::kStatic, "Message: ", 14, 113, 52, 8},
      {kIdcMailMessage, K::kEdit, "", 70, 110, 198, 14},
      {kIdcStatic, K::kStatic, "Attachment: ", 14, 137, 52, 8},
      {kIdcMailAttachment, K::kEdit, "", 70, 134, 198, 14},
      {kIdcStatic, K::kGroupBox, "SMTP Settings: ", 7, 160, 268, 66},
      {kIdcStatic, K::kStatic, "Server Address:", 14, 179, 54, 8},
      {kIdcSmtpServer, K::kEdit, "", 70, 176, 198, 14},
      {kIdcStatic, K::kStatic, "User ID: ", 14, 203, 52, 8},
      {kIdcSmtpLoginId, K::kEdit, "", 70, 200, 76, 14},
      {kIdcStatic, K::kStatic, "Password: ", 154, 203, 36, 8},
      {kIdcSmtpPassword, K::kEdit, "", 192, 200, 76, 14, kStylePassword},
      {kIdOk, K::kPushButton, "Send", 78, 246, 50, 14, kStyleDefaultButton},
      {kIdCancel, K::kPushButton, "Cancel", 154, 246, 50, 14},
  };
  return t;
}

}  // namespace

// A linear scan that returns the first control with the id. Because many labels share kIdcStatic,
// a lookup of that id only ever yields the first of them. The pointer stays valid as long as the
// template lives, which for the accessors below is the rest of the program.
const ControlTemplate* DialogTemplate::Find(int controlId) const {
  for (const ControlTemplate& control : controls) {
    if (control.id == controlId) return &control;
  }
  return nullptr;
}

const DialogTemplate& MainDialogTemplate() {
  // A function-local static, built once on the first call with initialisation the language makes
  // thread-safe, and returned by reference afterwards, so callers may keep the reference. The
  // other accessors follow the same pattern.
  static const DialogTemplate t = MakeMain();
  return t;
}

const DialogTemplate& SetupDialogTemplate() {
  static const DialogTemplate t = MakeSetup();
  return t;
}

const DialogTemplate& DebugSettingsDialogTemplate() {
  static const DialogTemplate t = MakeDebugSettings();
  return t;
}

const DialogTemplate& SetupSmtpDialogTemplate() {
  static const DialogTemplate t = MakeSetupSmtp();
  return t;
}

const DialogTemplate& LogsDialogTemplate() {
  static const DialogTemplate t = MakeLogs();
  return t;
}

const DialogTemplate& SendMailDialogTemplate() {
  static const DialogTemplate t = MakeSendMail();
  return t;
}
