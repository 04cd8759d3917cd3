#pragma once
// What the main dialog's buttons, tray menu items and accelerator do, the
// same for every face: the face only supplies the window work.
class CVantor;
class DialogLogic;

class MainDialogFace {
 public:
  virtual ~MainDialogFace() = default;
  // Runs a settings dialog modally, over the main dialog while it shows.
  virtual void RunDialog(DialogLogic& dialog) = 0;
  virtual void Hide() = 0;
  virtual void Restore() = 0;
  virtual void ToggleDebugSettingsButton() = 0;
  // A quit request: the loop ends with kResultQuit.
  virtual void PostQuit() = 0;
  // Ends the loop with result, the first reason winning.
  virtual void EndLoop(int result) = 0;
  // "Mail Log": the Send Mail dialog with the joined log attached.
  virtual void MailLog() = 0;
};

// Carries out a button, tray menu or accelerator command; unknown ids do
// nothing.
void RunMainDialogCommand(int commandId, CVantor& controller, MainDialogFace& face);
