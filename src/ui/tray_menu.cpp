/*
 * Builds the tray menu data: the fixed popup of Setup, Restore and Exit with separators, into
 * which three log submenus of one item each are inserted.
 */
#include "ui/tray_menu.h"

#include "ui/resource_ids.h"

namespace {

MenuEntry Item(const char* text, int command) { return MenuEntry{MenuEntry::Kind::kItem, text, command, {}}; }

MenuEntry Separator() { return MenuEntry{MenuEntry::Kind::kSeparator, "", 0, {}}; }

MenuEntry LogSubmenu(const char* text, int command) {
  return MenuEntry{MenuEntry::Kind::kSubmenu, text, 0, {Item(kLogFileItem, command)}};
}

void InsertAt(std::vector<MenuEntry>& menu, size_t position, MenuEntry entry) {
  // A position past the end appends, so an insert never fails.
  if (position > menu.size()) position = menu.size();
  menu.insert(menu.begin() + static_cast<std::ptrdiff_t>(position), std::move(entry));
}

}  // namespace

std::vector<MenuEntry> LoadTrayPopup() {
  return {Item("Setup...", kCmdSetup), Separator(), Item("Restore", kCmdRestore), Separator(),
          Item("Exit", kCmdExit)};
}

void InsertLogSubmenus(std::vector<MenuEntry>& popup) {
  // Each insert counts the ones before it: Show at 4, Clear at 5 and Mail at 6 put all three after
  // the second separator and just before Exit.
  InsertAt(popup, 4, LogSubmenu("Show Log", kCmdShowLog));
  InsertAt(popup, 5, LogSubmenu("Clear Log", kCmdClearLog));
  InsertAt(popup, 6, LogSubmenu("Mail Log", kCmdMailLog));
}

std::vector<MenuEntry> TrayMenuAsShown() {
  std::vector<MenuEntry> popup = LoadTrayPopup();
  InsertLogSubmenus(popup);
  return popup;
}
