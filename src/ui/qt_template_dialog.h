#pragma once
// A modal Qt dialog built from a logic object's template and driven by it.
#include <QDialog>

#include "ui/dialog_logic.h"
#include "ui/qt_template_widgets.h"

class QtTemplateDialog : public QDialog {
  Q_OBJECT

 public:
  QtTemplateDialog(DialogLogic& logic, QWidget* parent);
  // The dialog's initialisation; runs once, before the dialog is first shown.
  void Initialize();
  DialogControls& Controls() { return controls_; }
  DialogLogic& Logic() { return logic_; }

  // OK asks the logic first; the dialog closes only when it agrees.
  void accept() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void OnButton(int controlId);

  DialogLogic& logic_;
  QtDialogControls controls_;
  bool initialized_ = false;
};

// Runs the dialog modally on the calling (user-interface) thread; kIdOk when
// it was confirmed, kIdCancel otherwise.
int RunModalDialog(DialogLogic& logic, QWidget* parent);
