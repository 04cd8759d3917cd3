/*
 * Builds a window's children from a dialog template and reads and writes them by id. Each control
 * gets its id as object name, and QtDialogControls finds it again among the window's direct
 * children, then acts according to the widget class it turns out to be. Push buttons report clicks
 * through onButton with their id. A missing id or a widget of the wrong class makes the getters
 * return empty or false and the setters do nothing.
 */
#include "ui/qt_template_widgets.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "ui/qt_dialog_units.h"
#include "ui/resource_ids.h"

namespace {

Qt::WindowFlags FrameFlags(const DialogTemplate& dialog) {
  // CustomizeWindowHint limits the frame to the listed buttons: close always, minimize only when
  // the template asks, never maximize.
  Qt::WindowFlags flags = dialog.applicationWindow ? Qt::Window : Qt::Dialog;
  flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
           Qt::WindowCloseButtonHint;
  if (dialog.minimizeBox) flags |= Qt::WindowMinimizeButtonHint;
  return flags;
}

QWidget* CreateControl(QWidget& window, const ControlTemplate& control,
                       const std::function<void(int)>& onButton) {
  QString text = QString::fromStdString(control.text);
  switch (control.kind) {
    case ControlKind::kPushButton: {
      // Every control is parented to the window, which owns and deletes them.
      auto* button = new QPushButton(text, &window);
      button->setDefault((control.style & kStyleDefaultButton) != 0);
      int id = control.id;
      // The id is copied into the lambda; the window is the connection's context, so the
      // connection ends with the window.
      QObject::connect(button, &QPushButton::clicked, &window, [onButton, id] { onButton(id); });
      return button;
    }
    case ControlKind::kStatic: {
      auto* label = new QLabel(text, &window);
      label->setWordWrap(true);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      // Plain text, so template strings and SetText strings are never taken as rich text.
      label->setTextFormat(Qt::PlainText);
      return label;
    }
    case ControlKind::kGroupBox:
      return new QGroupBox(text, &window);
    case ControlKind::kEdit: {
      auto* edit = new QLineEdit(text, &window);
      if (control.style & kStylePassword) edit->setEchoMode(QLineEdit::Password);
      return edit;
    }
    case ControlKind::kAutoCheckBox:
      return new QCheckBox(text, &window);
    case ControlKind::kListBox: {
      auto* list = new QListWidget(&window);
      if (control.style & kStyleNoSelection) list->setSelectionMode(QAbstractItemView::NoSelection);
      list->setVerticalScrollBarPolicy((control.style & kStyleVerticalScroll) ? Qt::ScrollBarAsNeeded
                                                                               : Qt::ScrollBarAlwaysOff);
      list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      if (!(control.style & kStyleBorder)) list->setFrameShape(QFrame::NoFrame);
      return list;
    }
  }
  return nullptr;
}

}  // namespace

// Ids become decimal names, for example 2011 becomes "2011".
QString ControlObjectName(int controlId) { return QString::number(controlId); }

void BuildTemplateWidgets(QWidget& window, const DialogTemplate& dialog,
                          std::function<void(int)> onButton) {
  QFont font = TemplateFont(dialog);
  window.setFont(font);
  window.setWindowFlags(FrameFlags(dialog));
  window.setWindowTitle(QString::fromStdString(dialog.caption));
  window.setObjectName(ControlObjectName(dialog.id));
  DialogBaseUnits base = BaseUnitsOf(font);
  // The size is fixed at the template's converted client size, so the user cannot resize the
  // window.
  window.setFixedSize(ClientSize(dialog, base));
  for (const ControlTemplate& control : dialog.controls) {
    QWidget* widget = CreateControl(window, control, onButton);
    // Controls with kIdcStatic stay unnamed, so FindControl cannot reach them.
    if (control.id != kIdcStatic) widget->setObjectName(ControlObjectName(control.id));
    widget->setGeometry(ControlRect(control, base));
    widget->setEnabled((control.style & kStyleDisabled) == 0);
    // Explicitly hidden children stay hidden when the window is shown.
    if (control.style & kStyleHidden) widget->setHidden(true);
  }
}

QWidget* FindControl(const QWidget& window, int controlId) {
  // Only direct children are searched; with duplicate ids it returns one of the matches.
  return window.findChild<QWidget*>(ControlObjectName(controlId), Qt::FindDirectChildrenOnly);
}

std::string QtDialogControls::GetText(int controlId) const {
  QWidget* widget = FindControl(window_, controlId);
  // qobject_cast of a null widget gives null, so an unknown id falls through to the empty string,
  // as does a list box.
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text().toStdString();
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text().toStdString();
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text().toStdString();
  if (auto* group = qobject_cast<QGroupBox*>(widget)) return group->title().toStdString();
  return std::string();
}

void QtDialogControls::SetText(int controlId, const std::string& text) {
  QWidget* widget = FindControl(window_, controlId);
  // The same classes as GetText; a list box or an unknown id ignores the text.
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->setText(QString::fromStdString(text));
  else if (auto* label = qobject_cast<QLabel*>(widget)) label->setText(QString::fromStdString(text));
  else if (auto* button = qobject_cast<QAbstractButton*>(widget)) button->setText(QString::fromStdString(text));
  else if (auto* group = qobject_cast<QGroupBox*>(widget)) group->setTitle(QString::fromStdString(text));
}

bool QtDialogControls::IsChecked(int controlId) const {
  auto* box = qobject_cast<QCheckBox*>(FindControl(window_, controlId));
  // False both for an unchecked box and for an id that is not a check box.
  return box != nullptr && box->isChecked();
}

void QtDialogControls::SetChecked(int controlId, bool checked) {
  if (auto* box = qobject_cast<QCheckBox*>(FindControl(window_, controlId))) box->setChecked(checked);
}

void QtDialogControls::ClearLines(int controlId) {
  if (auto* list = qobject_cast<QListWidget*>(FindControl(window_, controlId))) list->clear();
}

void QtDialogControls::AddLine(int controlId, const std::string& line) {
  if (auto* list = qobject_cast<QListWidget*>(FindControl(window_, controlId))) list->addItem(QString::fromStdString(line));
}

void QtDialogControls::Focus(int controlId) {
  QWidget* widget = FindControl(window_, controlId);
  if (widget == nullptr) return;
  widget->setFocus(Qt::OtherFocusReason);
  // The whole text of an edit is selected, so typing replaces it.
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->selectAll();
}
