#pragma once
// A dialog described the way a resource script describes it: a caption, a
// font, a size in dialog units and a list of controls. Toolkit code turns a
// template into a window; the dialogs' logic only knows the control ids.
#include <string>
#include <vector>

enum class ControlKind {
  kPushButton,
  kStatic,
  kGroupBox,
  kEdit,
  kAutoCheckBox,
  kListBox,
};

// Style bits of one control.
enum ControlStyle : unsigned {
  kStyleNone = 0,
  kStyleHidden = 1u << 0,         // created without the visible style, never shown
  kStyleDefaultButton = 1u << 1,  // the button Enter presses
  kStylePassword = 1u << 2,       // edit shows placeholders instead of the text
  kStyleNoSelection = 1u << 3,    // list box lines cannot be selected
  kStyleVerticalScroll = 1u << 4,
  kStyleBorder = 1u << 5,
  kStyleDisabled = 1u << 6,
};

struct ControlTemplate {
  int id = 0;
  ControlKind kind;
  std::string text;
  int x, y, width, height;  // dialog units
  unsigned style = kStyleNone;
};

struct DialogTemplate {
  int id = 0;
  std::string caption;
  std::string fontName;
  int pointSize = 8;
  int width = 0, height = 0;  // dialog units
  bool minimizeBox = false;
  bool applicationWindow = false;  // has a taskbar button while shown
  std::vector<ControlTemplate> controls;

  // Null when the template has no control with that id.
  const ControlTemplate* Find(int controlId) const;
};
