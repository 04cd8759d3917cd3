#pragma once
// The tray icon's menu as data: menu resource 145's popup and the three log
// submenus put into it before each showing.
#include <string>
#include <vector>

struct MenuEntry {
  enum class Kind { kItem, kSeparator, kSubmenu };
  Kind kind = Kind::kItem;
  std::string text;
  int command = 0;                // items
  std::vector<MenuEntry> items;   // submenus
};

constexpr const char kTrayTip[] = "Vududizir Trellane";
constexpr const char kLogFileItem[] = "Diagnostic.log";

// The first popup of menu resource 145, as it is loaded:
// "Setup...", separator, "Restore", separator, "Exit".
std::vector<MenuEntry> LoadTrayPopup();
// Inserts "Show Log", "Clear Log" and "Mail Log" at positions 4, 5 and 6,
// each holding one "Diagnostic.log" item.
void InsertLogSubmenus(std::vector<MenuEntry>& popup);
// The menu as it is shown: a freshly loaded popup with the log submenus, so
// however often it is opened it holds exactly one set of them.
std::vector<MenuEntry> TrayMenuAsShown();
