/*
 * Implements the dialog control interface on std::map values keyed by control id. Tests preset
 * texts, checks and list lines, call a dialog's logic, and then read back what it wrote and which
 * control it focused.
 */
#pragma once
// Dialog controls held as plain values: the dialogs' logic runs on them
// without a screen.
#include <map>
#include <string>
#include <vector>

#include "ui/dialog_controls.h"

class MemoryControls : public DialogControls {
 public:
  // A control that was never set reads as empty text, and IsChecked reads as false.
  std::string GetText(int id) const override {
    auto found = texts.find(id);
    return found == texts.end() ? std::string() : found->second;
  }
  void SetText(int id, const std::string& text) override { texts[id] = text; }
  bool IsChecked(int id) const override {
    auto found = checks.find(id);
    return found != checks.end() && found->second;
  }
  void SetChecked(int id, bool checked) override { checks[id] = checked; }
  void ClearLines(int id) override { lines[id].clear(); }
  void AddLine(int id, const std::string& line) override { lines[id].push_back(line); }
  void Focus(int id) override { focused = id; }

  std::map<int, std::string> texts;
  std::map<int, bool> checks;
  std::map<int, std::vector<std::string>> lines;
  // Stays 0 until Focus is called, so 0 means no control was focused.
  int focused = 0;
};
