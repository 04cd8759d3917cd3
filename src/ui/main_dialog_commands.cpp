/*
 * Maps each main dialog command id to its action. Settings dialogs are built here and run through
 * the face, window work goes to the face, and the log actions go straight to the settings.
 */
#include "ui/main_dialog_commands.h"

#include "config/settings.h"
#include "config/string_resources.h"
#include "host/run_driver.h"
#include "ui/debug_settings_dialog.h"
#include "ui/logs_dialog.h"
#include "ui/message_box.h"
#include "ui/resource_ids.h"
#include "ui/setup_dialog.h"
#include "ui/setup_smtp_dialog.h"

namespace {

// The log is cleared only on an explicit Yes. A No, or a missing string resource that answers as
// No, leaves it untouched.
void ClearLog() {
  if (ShowMessageResource(kIdsClearLogQuestion, MessageButtons::kYesNo, MessageIcon::kQuestion) ==
      MessageAnswer::kYes) {
    TheSettings().ClearDiagnosticLog();
  }
}

}  // namespace

void RunMainDialogCommand(int commandId, CVantor& controller, MainDialogFace& face) {
  switch (commandId) {
    case kIdcSetupFtp:
    case kCmdSetup: {
      CSetupDialog dialog(controller);
      face.RunDialog(dialog);
      break;
    }
    case kIdcSetupSmtp: {
      CSetupSmtpDialog dialog;
      face.RunDialog(dialog);
      break;
    }
    case kIdcLogsSettings: {
      CLogsDialog dialog;
      face.RunDialog(dialog);
      break;
    }
    case kIdcDebugSettings: {
      CDebugSettingsDialog dialog(controller);
      face.RunDialog(dialog);
      break;
    }
    case kIdcMinimize: face.Hide(); break;
    // The Exit button and Escape post a quit, so the loop ends with kResultQuit, while kCmdExit
    // ends it with kResultExit.
    case kIdCancel: face.PostQuit(); break;
    case kCmdToggleDebugSettings: face.ToggleDebugSettingsButton(); break;
    case kCmdExit: face.EndLoop(CRunDriver::kResultExit); break;
    case kCmdRestore: face.Restore(); break;
    case kCmdShowLog: TheSettings().ViewDiagnosticLog(); break;
    case kCmdClearLog: ClearLog(); break;
    case kCmdMailLog: face.MailLog(); break;
    default: break;
  }
}
