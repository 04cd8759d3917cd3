/*
 * Declares the accessors for the agent's six dialog templates, each returning one template built
 * on its first use.
 */
#pragma once
// The agent's dialog templates.
#include "ui/dialog_template.h"

const DialogTemplate& MainDialogTemplate();         // 143
const DialogTemplate& SetupDialogTemplate();        // 146
const DialogTemplate& DebugSettingsDialogTemplate();  // 147
const DialogTemplate& SendMailDialogTemplate();     // 148
const DialogTemplate& SetupSmtpDialogTemplate();    // 149
const DialogTemplate& LogsDialogTemplate();         // 150
