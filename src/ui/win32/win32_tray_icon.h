#pragma once
// The agent's notification-area icon (icon 144, tip "Vududizir Trellane")
// and its menu, built afresh from the menu data each time it opens.
#include <windows.h>

#include <vector>

#include "ui/tray_menu.h"

// The callback message the icon sends its owner window.
constexpr UINT kTrayCallbackMessage = WM_APP + 100;

class CWin32TrayIcon {
 public:
  explicit CWin32TrayIcon(HWND owner) : owner_(owner) {}
  ~CWin32TrayIcon() { Remove(); }
  CWin32TrayIcon(const CWin32TrayIcon&) = delete;
  CWin32TrayIcon& operator=(const CWin32TrayIcon&) = delete;

  // False when the shell has no notification area to take it.
  bool Add();
  void Remove();
  bool IsAdded() const { return added_; }

  // Shows the menu at the cursor and returns the chosen command, 0 for none.
  int TrackMenu();

 private:
  NOTIFYICONDATAW Record() const;
  HWND owner_;
  bool added_ = false;
};

// The tray icon image (icon resource 144).
HICON TrayIconHandle();
// A popup menu made from menu data; the caller destroys it.
HMENU BuildPopupMenu(const std::vector<MenuEntry>& entries);
