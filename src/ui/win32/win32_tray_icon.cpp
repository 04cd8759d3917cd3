/*
 * Puts the agent's icon in the notification area and shows its menu. Record builds the
 * NOTIFYICONDATAW that both NIM_ADD and NIM_DELETE send, identified by owner window and icon id.
 * TrackMenu turns TrayMenuAsShown's data into a real popup through BuildPopupMenu, tracks it and
 * destroys it.
 */
#include "ui/win32/win32_tray_icon.h"

#include <cwchar>

#include "ui/resource_ids.h"
#include "ui/win32/win32_template_dialog.h"
#include "ui/win32/win32_text.h"

HICON TrayIconHandle() {
  return static_cast<HICON>(LoadImageW(FaceModule(), MAKEINTRESOURCEW(kIconTray), IMAGE_ICON,
                                       GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
}

HMENU BuildPopupMenu(const std::vector<MenuEntry>& entries) {
  HMENU menu = CreatePopupMenu();
  for (const MenuEntry& entry : entries) {
    std::wstring text = Utf8ToWide(entry.text);
    switch (entry.kind) {
      case MenuEntry::Kind::kSeparator:
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        break;
      case MenuEntry::Kind::kItem:
        AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(entry.command), text.c_str());
        break;
      case MenuEntry::Kind::kSubmenu:
        // Recurses for the submenu; the parent menu owns it, so destroying the top menu frees the
        // whole tree.
        AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(BuildPopupMenu(entry.items)), text.c_str());
        break;
    }
  }
  return menu;
}

NOTIFYICONDATAW CWin32TrayIcon::Record() const {
  NOTIFYICONDATAW record{};
  record.cbSize = sizeof record;
  record.hWnd = owner_;
  record.uID = kIconTray;
  record.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  record.uCallbackMessage = kTrayCallbackMessage;
  record.hIcon = TrayIconHandle();
  // At most 127 characters and the terminating zero.
  std::wstring tip = Utf8ToWide(kTrayTip);
  std::wcsncpy(record.szTip, tip.c_str(), 127);
  return record;
}

bool CWin32TrayIcon::Add() {
  NOTIFYICONDATAW record = Record();
  added_ = Shell_NotifyIconW(NIM_ADD, &record) != FALSE;
  return added_;
}

void CWin32TrayIcon::Remove() {
  // Only an icon that was added successfully is deleted, so repeated calls do nothing.
  if (!added_) return;
  NOTIFYICONDATAW record = Record();
  Shell_NotifyIconW(NIM_DELETE, &record);
  added_ = false;
}

int CWin32TrayIcon::TrackMenu() {
  // Loaded afresh each time: exactly one set of the log submenus.
  HMENU menu = BuildPopupMenu(TrayMenuAsShown());
  POINT cursor{};
  GetCursorPos(&cursor);
  SetForegroundWindow(owner_);
  // TPM_RETURNCMD returns the chosen id, or 0 when dismissed, instead of posting WM_COMMAND;
  // TPM_NONOTIFY keeps menu notifications away from the owner.
  int command = static_cast<int>(TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, cursor.x,
                                                cursor.y, 0, owner_, nullptr));
  // So the menu closes properly when the user clicks elsewhere.
  PostMessageW(owner_, WM_NULL, 0, 0);
  DestroyMenu(menu);
  return command;
}
