/*
 * Lists the pictures both trellane-ui-shots builds make. Each dialog entry pairs a template
 * accessor with the PNG file to write. The three constants name the tray menu, its Show Log
 * submenu and the tray icon shots. Both builds loop over kDialogShots and call dialog() only when
 * that shot is taken.
 */
#pragma once
// The pictures trellane-ui-shots makes, the same names on every desktop.
#include "ui/dialog_templates.h"

struct DialogShot {
  // An accessor that returns the template by reference; it is called when the shot is taken.
  const DialogTemplate& (*dialog)();
  const char* file;
};

// The dialogs are shot and their files written in this order.
inline constexpr DialogShot kDialogShots[] = {
    {MainDialogTemplate, "main_dialog_143.png"},
    {SetupDialogTemplate, "setup_146.png"},
    {DebugSettingsDialogTemplate, "debug_settings_147.png"},
    {SetupSmtpDialogTemplate, "setup_smtp_149.png"},
    {LogsDialogTemplate, "logs_150.png"},
    {SendMailDialogTemplate, "send_mail_148.png"},
};
// The Qt and Win32 builds use the same file names for the menu and icon shots too.
constexpr char kTrayMenuShot[] = "tray_menu.png";
constexpr char kShowLogMenuShot[] = "tray_menu_show_log.png";
constexpr char kTrayIconShot[] = "tray_icon_144.png";
