#pragma once
// The agent's notification-area icon (icon 144) and its menu.
#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <functional>
#include <vector>

#include "ui/tray_menu.h"

// The icon resource 144, also the main dialog's window icon.
QIcon TrayIconImage();
// Fills a Qt menu from menu data; choosing an item calls onCommand with its
// command once the menu has closed.
void FillMenu(QMenu& menu, const std::vector<MenuEntry>& entries, QObject& commandContext,
              const std::function<void(int)>& onCommand);

class CTrayIcon : public QObject {
  Q_OBJECT

 public:
  // onCommand gets the menu's commands; onRestore the double-click.
  CTrayIcon(std::function<void(int)> onCommand, std::function<void()> onRestore);
  ~CTrayIcon() override;

  // Shows the icon. False when the desktop has no notification area; the
  // icon then appears if one turns up later.
  bool Add();
  void Remove();
  bool IsAdded() const { return icon_.isVisible(); }

  QSystemTrayIcon& Icon() { return icon_; }
  // The menu, rebuilt every time it is about to show.
  QMenu& Menu() { return menu_; }

 private:
  void RebuildMenu();
  void OnActivated(QSystemTrayIcon::ActivationReason reason);

  std::function<void(int)> onCommand_;
  std::function<void()> onRestore_;
  QMenu menu_;
  QSystemTrayIcon icon_;
};
