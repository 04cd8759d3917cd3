#pragma once
// Plays the user of the next modal dialog: once it is up, act on it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <memory>

#include "ui/qt_template_dialog.h"
#include "ui/qt_template_widgets.h"

// Looks for the dialog every few milliseconds, so it does not matter
// whether the dialog opens before or after the call.
inline void WhenModalDialogShows(std::function<void(QtTemplateDialog&)> act) {
  constexpr int kLooks = 500;
  auto looks = std::make_shared<int>(0);
  auto* timer = new QTimer(QCoreApplication::instance());
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, looks, act] {
    auto* dialog = qobject_cast<QtTemplateDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
      if (++*looks < kLooks) return;
      ADD_FAILURE() << "no modal dialog opened";
      timer->stop();
      timer->deleteLater();
      return;
    }
    timer->stop();
    timer->deleteLater();
    act(*dialog);
    // A failed step must not leave the test waiting on an open dialog.
    if (dialog->isVisible()) {
      ADD_FAILURE() << "the dialog is still open";
      dialog->done(QDialog::Rejected);
    }
  });
  timer->start();
}

inline void Click(QWidget& dialog, int id) {
  auto* button = qobject_cast<QPushButton*>(FindControl(dialog, id));
  ASSERT_NE(button, nullptr) << id;
  button->click();
}
