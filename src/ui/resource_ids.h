#pragma once
// Resource and control ids of the agent's windows. The ids are kept as the
// widgets' object names, so a template built by any toolkit answers to them.

// Dialog templates.
constexpr int kIddMainDialog = 143;
constexpr int kIddSetup = 146;
constexpr int kIddDebugSettings = 147;
constexpr int kIddSendMail = 148;
constexpr int kIddSetupSmtp = 149;
constexpr int kIddLogs = 150;

// Icon, menu and accelerator resources.
constexpr int kIconTray = 144;
constexpr int kMenuTrayPopup = 145;
constexpr int kAcceleratorTable = 151;

// Controls without an id of their own (labels, group boxes).
constexpr int kIdcStatic = -1;

// Standard dialog results and buttons.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;

// Main dialog.
constexpr int kIdcDebugSettings = 2007;
constexpr int kIdcSetupFtp = 2020;
constexpr int kIdcSetupSmtp = 2021;
constexpr int kIdcMinimize = 2022;
constexpr int kIdcLogsSettings = 2023;
constexpr int kIdcVersions = 2024;

// Setup dialog.
constexpr int kIdcServerAddress = 2000;
constexpr int kIdcSiteId = 2001;
constexpr int kIdcUserId = 2004;
constexpr int kIdcPassword = 2005;

// Debug Settings dialog.
constexpr int kIdcWorkCycle = 2006;
constexpr int kIdcVersion = 2009;
constexpr int kIdcVideoDirectories = 2010;

// Setup SMTP dialog.
constexpr int kIdcSmtpServer = 2017;
constexpr int kIdcSmtpLoginId = 2018;
constexpr int kIdcSmtpPassword = 2019;

// Send Mail dialog; its server address, user id and password use the Setup
// SMTP dialog's ids.
constexpr int kIdcMailTo = 2011;
constexpr int kIdcMailFrom = 2012;
constexpr int kIdcMailCc = 2013;
constexpr int kIdcMailSubject = 2014;
constexpr int kIdcMailMessage = 2015;
constexpr int kIdcMailAttachment = 2016;

// Logs dialog.
constexpr int kIdcLogEnable = 2025;
constexpr int kIdcLogSize = 2026;
constexpr int kIdcLogView = 2028;

// Menu and accelerator commands.
constexpr int kCmdExit = 40000;
constexpr int kCmdRestore = 40003;
constexpr int kCmdSetup = 40004;
constexpr int kCmdShowLog = 40005;
constexpr int kCmdClearLog = 40006;
constexpr int kCmdMailLog = 40007;
constexpr int kCmdToggleDebugSettings = 40008;
