#pragma once
// Turns a dialog template into Qt widgets: each control a child of the
// window at its converted position, named after its id.
#include <QString>
#include <functional>

#include "ui/dialog_controls.h"
#include "ui/dialog_template.h"

class QWidget;

// Sets the window's caption, font, frame and client size and creates the
// controls. Pressing a push button calls onButton with its id.
void BuildTemplateWidgets(QWidget& window, const DialogTemplate& dialog,
                          std::function<void(int)> onButton);
// The control with that id, or null.
QWidget* FindControl(const QWidget& window, int controlId);
QString ControlObjectName(int controlId);

// DialogControls over the widgets BuildTemplateWidgets made.
class QtDialogControls : public DialogControls {
 public:
  explicit QtDialogControls(QWidget& window) : window_(window) {}
  std::string GetText(int controlId) const override;
  void SetText(int controlId, const std::string& text) override;
  bool IsChecked(int controlId) const override;
  void SetChecked(int controlId, bool checked) override;
  void ClearLines(int controlId) override;
  void AddLine(int controlId, const std::string& line) override;
  void Focus(int controlId) override;

 private:
  QWidget& window_;
};
