// The dialog templates as Qt builds them: every control where its template
// puts it in dialog units, named after its id, hidden when the template
// hides it; and a modal dialog driven by its logic.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "config/settings.h"
#include "modal_user.h"
#include "recorded_message_boxes.h"
#include "ui/dialog_templates.h"
#include "ui/logs_dialog.h"
#include "ui/qt_dialog_units.h"
#include "ui/qt_template_dialog.h"
#include "ui/qt_template_widgets.h"
#include "ui/resource_ids.h"
#include "ui_site.h"

namespace {

// SetUpTestSuite runs once before this suite's first test, so every test finds a Qt application on
// the offscreen platform unless QT_QPA_PLATFORM names another.
class TemplateLayoutTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureTestApplication(); }
};

// Reads the visible text of labels, buttons (check boxes included), group boxes and line edits;
// any other widget yields an empty string, so a list box passes the text check only if its
// template text is empty.
QString TextOf(QWidget* widget) {
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
  if (auto* group = qobject_cast<QGroupBox*>(widget)) return group->title();
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
  return QString();
}

TEST_F(TemplateLayoutTest, DialogUnitsFollowTheFontsAverageCharacter) {
  DialogBaseUnits base{6, 13};
  // Horizontal units scale by the average character width over 4 (23 × 6 / 4), vertical ones by
  // the character height over 8 (10 × 13 / 8).
  EXPECT_EQ(DialogUnitsToPixelsX(23, base), 35);  // 34.5 rounds up
  EXPECT_EQ(DialogUnitsToPixelsY(10, base), 16);  // 16.25
  // Position 78,17 maps to 117 and 27.625 → 28; the expected height 22 equals the mapped bottom
  // (31 → 50.375 → 50) minus the mapped top 28, and the width 168 equals 190 → 285 minus 117.
  EXPECT_EQ(ControlRect({1, ControlKind::kEdit, "", 78, 17, 112, 14}, base), QRect(117, 28, 168, 22));

  QFont font = TemplateFont(SetupDialogTemplate());
  QFontMetrics metrics(font);
  DialogBaseUnits measured = BaseUnitsOf(font);
  int alphabet = metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // The width of the 52 letters averaged and rounded to nearest: an alphabet of 338 pixels
  // averages 6.5 and gives (338 + 26) / 52 = 7.
  EXPECT_EQ(measured.averageCharWidth, (alphabet + 26) / 52);
  EXPECT_EQ(measured.charHeight, metrics.height());
}

TEST_F(TemplateLayoutTest, EveryTemplateBuildsAsItsResourceDescribesIt) {
  for (const DialogTemplate* dialogTemplate :
       {&MainDialogTemplate(), &SetupDialogTemplate(), &DebugSettingsDialogTemplate(),
        &SetupSmtpDialogTemplate(), &LogsDialogTemplate()}) {
    SCOPED_TRACE(dialogTemplate->caption);
    QDialog dialog;
    // The command handler does nothing here; only the built widgets are examined.
    BuildTemplateWidgets(dialog, *dialogTemplate, [](int) {});
    DialogBaseUnits base = BaseUnitsOf(dialog.font());
    EXPECT_EQ(dialog.windowTitle().toStdString(), dialogTemplate->caption);
    EXPECT_EQ(dialog.size(), ClientSize(*dialogTemplate, base));
    // The dialog's object name is its template id in decimal.
    EXPECT_EQ(dialog.objectName(), QString::number(dialogTemplate->id));

    // Children in template order: the i-th widget is the i-th control.
    QList<QWidget*> widgets = dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // Equal counts mean each control made exactly one direct child and nothing else was added.
    ASSERT_EQ(widgets.size(), static_cast<qsizetype>(dialogTemplate->controls.size()));
    for (size_t i = 0; i < dialogTemplate->controls.size(); ++i) {
      const ControlTemplate& control = dialogTemplate->controls[i];
      QWidget* widget = widgets[static_cast<qsizetype>(i)];
      SCOPED_TRACE(control.text + " " + std::to_string(control.id));
      // kIdcStatic is shared by the unnamed static texts, so it cannot identify one widget.
      if (control.id != kIdcStatic) {
        EXPECT_EQ(FindControl(dialog, control.id), widget);
      }
      EXPECT_EQ(widget->geometry(), ControlRect(control, base));
      EXPECT_EQ(widget->isHidden(), (control.style & kStyleHidden) != 0);
      EXPECT_EQ(TextOf(widget).toStdString(), control.text);
      if (auto* button = qobject_cast<QPushButton*>(widget)) {
        // Only the OK button may be the default button.
        EXPECT_EQ(button->isDefault(), control.id == kIdOk);
      }
      if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        EXPECT_EQ(edit->echoMode() == QLineEdit::Password, (control.style & kStylePassword) != 0);
      }
      if (auto* list = qobject_cast<QListWidget*>(widget)) {
        // List boxes show lines but allow no selection.
        EXPECT_EQ(list->selectionMode(), QAbstractItemView::NoSelection);
      }
    }
  }
}

TEST_F(TemplateLayoutTest, LogsDialogStaysOpenOnARefusedSizeAndCancelStoresNothing) {
  UiSite site;
  // The stored size the dialog must show on opening.
  TheSettings().SetDiagnosticLogSize(64);
  RecordedMessageBoxes boxes;
  // A viewer that exits at once, so pressing View starts a program without leaving anything open;
  // it is unset after the run so later tests do not inherit it.
  setenv("TRELLANE_TEXT_VIEWER", "/bin/true", 1);
  CLogsDialog logic;
  // The callback runs inside the modal loop once the dialog is shown, so the clicks below happen
  // while RunModalDialog is still waiting.
  WhenModalDialogShows([&boxes](QtTemplateDialog& dialog) {
    EXPECT_EQ(dialog.Controls().GetText(kIdcLogSize), "64");
    // 9 lies below the accepted range 10 to 100000, so OK must be refused and the dialog stay
    // open.
    dialog.Controls().SetText(kIdcLogSize, "9");
    // Unchecked here so the checks after Cancel show the change was discarded.
    dialog.Controls().SetChecked(kIdcLogEnable, false);
    Click(dialog, kIdOk);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Please enter an integer between 10 and 100000."});
    dialog.Controls().SetText(kIdcLogSize, "500");
    Click(dialog, kIdcLogView);
    EXPECT_TRUE(dialog.isVisible());
    Click(dialog, kIdCancel);
  });
  // RunModalDialog returns the id of the button that closed the dialog.
  EXPECT_EQ(RunModalDialog(logic, nullptr), kIdCancel);
  unsetenv("TRELLANE_TEXT_VIEWER");
  // The refused 9, the 500 and the unchecked box were all dropped by Cancel.
  EXPECT_EQ(TheSettings().ReadLogSize(), 64u);
  EXPECT_TRUE(TheSettings().IsDiagnosticLogEnabled());
  EXPECT_TRUE(TheSettings().ReadLogEnabled());
}

TEST_F(TemplateLayoutTest, LogsDialogStoresItsValuesOnOk) {
  UiSite site;
  TheSettings().SetDiagnosticLogSize(64);
  CLogsDialog logic;
  WhenModalDialogShows([](QtTemplateDialog& dialog) {
    // 100000 is the top of the accepted range and is stored as it stands.
    dialog.Controls().SetText(kIdcLogSize, "100000");
    Click(dialog, kIdOk);
  });
  EXPECT_EQ(RunModalDialog(logic, nullptr), kIdOk);
  EXPECT_EQ(TheSettings().ReadLogSize(), 100000u);
}

}  // namespace
