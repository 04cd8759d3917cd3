/*
 * A QDialog that builds its widgets from the logic's template and hands OK, Cancel and every other
 * button to the logic. Initialize guards OnInitDialog, so the explicit call in RunModalDialog and
 * the one in showEvent run it only once.
 */
#include "ui/qt_template_dialog.h"

#include "ui/resource_ids.h"

QtTemplateDialog::QtTemplateDialog(DialogLogic& logic, QWidget* parent)
    : QDialog(parent), logic_(logic), controls_(*this) {
  BuildTemplateWidgets(*this, logic_.Template(), [this](int id) { OnButton(id); });
}

void QtTemplateDialog::Initialize() {
  if (initialized_) return;
  initialized_ = true;
  logic_.OnInitDialog(controls_);
}

void QtTemplateDialog::accept() {
  if (logic_.OnOK(controls_)) QDialog::accept();
}

void QtTemplateDialog::showEvent(QShowEvent* event) {
  Initialize();
  QDialog::showEvent(event);
}

void QtTemplateDialog::OnButton(int controlId) {
  if (controlId == kIdOk) {
    accept();
  } else if (controlId == kIdCancel) {
    reject();
  } else {
    logic_.OnCommand(controlId, controls_);
  }
}

int RunModalDialog(DialogLogic& logic, QWidget* parent) {
  QtTemplateDialog dialog(logic, parent);
  dialog.Initialize();
  // Any rejection, including closing the window, maps to kIdCancel.
  return dialog.exec() == QDialog::Accepted ? kIdOk : kIdCancel;
}
