// trellane-ui-shots DIRECTORY: renders the main dialog, the four settings
// dialogs, the Send Mail dialog, the tray menu with one of its log submenus
// and the tray icon to PNG files in DIRECTORY, each dialog under a plain
// caption bar. It needs no desktop: on a machine without a display the
// offscreen platform draws them.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <cstdio>
#include <functional>
#include <string>

#include "ui/dialog_templates.h"
#include "ui/qt_application.h"
#include "ui/qt_template_widgets.h"
#include "ui/send_mail_dialog.h"
#include "ui/tray_icon.h"
#include "ui/tray_menu.h"
#include "shot_list.h"

namespace {

constexpr int kFrame = 1;
constexpr int kCaptionHeight = 22;

// The client area under a caption bar with the template's caption.
QImage WithCaption(const QPixmap& client, const QString& caption, const QFont& font) {
  QImage image(client.width() + 2 * kFrame, client.height() + kCaptionHeight + 2 * kFrame,
               QImage::Format_ARGB32);
  image.fill(QColor(90, 90, 90));
  QPainter painter(&image);
  painter.fillRect(kFrame, kFrame, client.width(), kCaptionHeight, QColor(0, 84, 147));
  painter.setPen(Qt::white);
  QFont bold = font;
  bold.setBold(true);
  painter.setFont(bold);
  painter.drawText(QRect(kFrame + 6, kFrame, client.width() - 12, kCaptionHeight), Qt::AlignVCenter, caption);
  painter.drawPixmap(kFrame, kFrame + kCaptionHeight, client);
  return image;
}

bool Save(const QImage& image, const QString& path) {
  if (!image.save(path, "PNG")) {
    std::fprintf(stderr, "trellane-ui-shots: cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(path));
  return true;
}

bool ShootDialog(const DialogTemplate& dialogTemplate, const QString& path) {
  QDialog dialog;
  BuildTemplateWidgets(dialog, dialogTemplate, [](int) {});
  dialog.ensurePolished();
  return Save(WithCaption(dialog.grab(), dialog.windowTitle(), dialog.font()), path);
}

bool ShootMenu(QMenu& menu, const QString& path) {
  menu.ensurePolished();
  menu.adjustSize();
  return Save(menu.grab().toImage(), path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: trellane-ui-shots DIRECTORY\n");
    return 2;
  }
  QApplication& application = EnsureUiApplication();
  (void)application;
  QDir directory(QString::fromLocal8Bit(argv[1]));
  if (!directory.mkpath(".")) {
    std::fprintf(stderr, "trellane-ui-shots: cannot make %s\n", argv[1]);
    return 1;
  }
  bool ok = true;
  for (const DialogShot& shot : kDialogShots) ok = ShootDialog(shot.dialog(), directory.filePath(shot.file)) && ok;

  QObject commands;
  QMenu menu;
  FillMenu(menu, TrayMenuAsShown(), commands, [](int) {});
  ok = ShootMenu(menu, directory.filePath(kTrayMenuShot)) && ok;
  for (QAction* action : menu.actions()) {
    if (action->menu() != nullptr && action->text() == QStringLiteral("Show Log")) {
      ok = ShootMenu(*action->menu(), directory.filePath(kShowLogMenuShot)) && ok;
    }
  }
  QPixmap icon = TrayIconImage().pixmap(32, 32);
  ok = Save(icon.toImage(), directory.filePath(kTrayIconShot)) && ok;
  return ok ? 0 : 1;
}
