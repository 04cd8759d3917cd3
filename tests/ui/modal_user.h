#pragma once
// Plays the user of the next modal dialog: once it is up, act on it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "ui/qt_template_dialog.h"
#include "ui/qt_template_widgets.h"

inline void WhenModalDialogShows(std::function<void(QtTemplateDialog&)> act) {
  QTimer::singleShot(0, [act] {
    auto* dialog = qobject_cast<QtTemplateDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr) << "no modal dialog is open";
    act(*dialog);
    // A failed step must not leave the test waiting on an open dialog.
    if (dialog->isVisible()) {
      ADD_FAILURE() << "the dialog is still open";
      dialog->done(QDialog::Rejected);
    }
  });
}

inline void Click(QWidget& dialog, int id) {
  auto* button = qobject_cast<QPushButton*>(FindControl(dialog, id));
  ASSERT_NE(button, nullptr) << id;
  button->click();
}
