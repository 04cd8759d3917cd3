#pragma once
// What a dialog's logic may do with its controls, addressed by control id.
// A toolkit window implements it over its widgets; tests implement it over
// plain values, so the logic runs without a screen.
#include <string>

class DialogControls {
 public:
  virtual ~DialogControls() = default;
  virtual std::string GetText(int controlId) const = 0;
  virtual void SetText(int controlId, const std::string& text) = 0;
  virtual bool IsChecked(int controlId) const = 0;
  virtual void SetChecked(int controlId, bool checked) = 0;
  // List boxes.
  virtual void ClearLines(int controlId) = 0;
  virtual void AddLine(int controlId, const std::string& line) = 0;
  // Gives the control the focus (and selects an edit's whole text), the way
  // a refused value is pointed out to the user.
  virtual void Focus(int controlId) = 0;
};
