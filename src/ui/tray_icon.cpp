/*
 * Builds the tray icon and its context menu from menu data. CTrayIcon rebuilds the menu from
 * TrayMenuAsShown at construction and each time the menu is about to show. FillMenu wires each
 * item so that its command reaches onCommand_ through a queued call on the CTrayIcon. A double
 * click on the icon calls onRestore_; other activations do nothing.
 */
#include "ui/tray_icon.h"

#include <QAction>

QIcon TrayIconImage() { return QIcon(QStringLiteral(":/trellane/icons/tray.png")); }

void FillMenu(QMenu& menu, const std::vector<MenuEntry>& entries, QObject& commandContext,
              const std::function<void(int)>& onCommand) {
  for (const MenuEntry& entry : entries) {
    switch (entry.kind) {
      case MenuEntry::Kind::kSeparator:
        menu.addSeparator();
        break;
      case MenuEntry::Kind::kSubmenu: {
        QMenu* submenu = menu.addMenu(QString::fromStdString(entry.text));
        // Submenus recurse with the same context and callback, so nested items reach onCommand
        // too.
        FillMenu(*submenu, entry.items, commandContext, onCommand);
        break;
      }
      case MenuEntry::Kind::kItem: {
        QAction* action = menu.addAction(QString::fromStdString(entry.text));
        int command = entry.command;
        // The command is also kept as the action's data.
        action->setData(command);
        // The command runs from the event loop, after the menu closed, so
        // a command that opens a dialog or rebuilds this menu finds it idle.
        QObject::connect(action, &QAction::triggered, &commandContext, [&commandContext, onCommand, command] {
          // If commandContext is destroyed before the event loop runs the queued call, Qt drops
          // the call.
          QMetaObject::invokeMethod(&commandContext, [onCommand, command] { onCommand(command); },
                                    Qt::QueuedConnection);
        });
        break;
      }
    }
  }
}

CTrayIcon::CTrayIcon(std::function<void(int)> onCommand, std::function<void()> onRestore)
    : onCommand_(std::move(onCommand)), onRestore_(std::move(onRestore)) {
  icon_.setIcon(TrayIconImage());
  icon_.setToolTip(QString::fromUtf8(kTrayTip));
  icon_.setContextMenu(&menu_);
  RebuildMenu();
  connect(&menu_, &QMenu::aboutToShow, this, &CTrayIcon::RebuildMenu);
  connect(&icon_, &QSystemTrayIcon::activated, this, &CTrayIcon::OnActivated);
}

CTrayIcon::~CTrayIcon() { Remove(); }

bool CTrayIcon::Add() {
  icon_.show();
  // The icon is shown either way; the result only reports whether a notification area exists now.
  return QSystemTrayIcon::isSystemTrayAvailable();
}

void CTrayIcon::Remove() { icon_.hide(); }

void CTrayIcon::RebuildMenu() {
  // Clearing a menu leaves its submenus behind as children; they go too.
  menu_.clear();
  // Only direct child menus are deleted, which is where menu_.addMenu puts the submenus.
  qDeleteAll(menu_.findChildren<QMenu*>(Qt::FindDirectChildrenOnly));
  FillMenu(menu_, TrayMenuAsShown(), *this, onCommand_);
}

void CTrayIcon::OnActivated(QSystemTrayIcon::ActivationReason reason) {
  // Single clicks and context-menu requests are left to Qt's own handling of the context menu.
  if (reason == QSystemTrayIcon::DoubleClick) onRestore_();
}
