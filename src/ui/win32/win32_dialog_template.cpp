/*
 * Serialises a DialogTemplate into the extended dialog-template layout. BuildDialogTemplateEx
 * writes the DLGTEMPLATEEX header, caption and font, then appends one record per control through
 * WriteControl. TemplateWriter gathers the fields in a byte buffer and returns them as 32-bit
 * words, so the result's storage starts on a DWORD boundary. A control's style joins a
 * kind-specific part from KindStyle with the shared flags from ControlStyle, and ClassAtom picks
 * one of four predefined class atoms for it.
 */
#include "ui/win32/win32_dialog_template.h"

#include <windows.h>

#include <cstring>

#include "ui/win32/win32_text.h"

namespace {

// The predefined window classes a template names by atom.
constexpr uint16_t kButtonAtom = 0x0080;
constexpr uint16_t kEditAtom = 0x0081;
constexpr uint16_t kStaticAtom = 0x0082;
constexpr uint16_t kListBoxAtom = 0x0083;

class TemplateWriter {
 public:
  void Word(uint16_t value) { Bytes(&value, sizeof value); }
  void Dword(uint32_t value) { Bytes(&value, sizeof value); }
  void Byte(uint8_t value) { Bytes(&value, 1); }
  // Writes each UTF-16 code unit and then a zero word, so "OK" takes three words (six bytes) and
  // an empty string is only the zero word.
  void Text(const std::string& text) {
    std::wstring wide = Utf8ToWide(text);
    for (wchar_t c : wide) Word(static_cast<uint16_t>(c));
    Word(0);
  }
  void AlignToDword() {
    while (bytes_.size() % 4 != 0) bytes_.push_back(0);
  }
  // Padding to a multiple of four keeps the division exact: 30 written bytes become 32 bytes,
  // copied into eight words.
  std::vector<uint32_t> Finish() {
    AlignToDword();
    std::vector<uint32_t> words(bytes_.size() / 4);
    std::memcpy(words.data(), bytes_.data(), bytes_.size());
    return words;
  }

 private:
  void Bytes(const void* data, size_t size) {
    const auto* first = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), first, first + size);
  }
  std::vector<uint8_t> bytes_;
};

// Only push buttons, edits and list boxes read extra bits from control.style; group boxes and
// check boxes are button-class styles, so ClassAtom gives them the button atom.
uint32_t KindStyle(const ControlTemplate& control) {
  switch (control.kind) {
    case ControlKind::kPushButton:
      return WS_TABSTOP | ((control.style & kStyleDefaultButton) ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    case ControlKind::kStatic:
      return SS_LEFT;
    case ControlKind::kGroupBox:
      return BS_GROUPBOX;
    case ControlKind::kEdit:
      return WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ((control.style & kStylePassword) ? ES_PASSWORD : 0);
    case ControlKind::kAutoCheckBox:
      return WS_TABSTOP | BS_AUTOCHECKBOX;
    case ControlKind::kListBox:
      return WS_TABSTOP | WS_BORDER | LBS_NOTIFY | ((control.style & kStyleNoSelection) ? LBS_NOSEL : 0);
  }
  return 0;
}

uint16_t ClassAtom(ControlKind kind) {
  switch (kind) {
    case ControlKind::kEdit: return kEditAtom;
    case ControlKind::kStatic: return kStaticAtom;
    case ControlKind::kListBox: return kListBoxAtom;
    default: return kButtonAtom;
  }
}

uint32_t ControlStyle(const ControlTemplate& control) {
  uint32_t style = WS_CHILD | KindStyle(control);
  if (!(control.style & kStyleHidden)) style |= WS_VISIBLE;
  if (control.style & kStyleVerticalScroll) style |= WS_VSCROLL;
  if (control.style & kStyleBorder) style |= WS_BORDER;
  if (control.style & kStyleDisabled) style |= WS_DISABLED;
  return style;
}

void WriteControl(TemplateWriter& out, const ControlTemplate& control) {
  // Each item record must start on a DWORD boundary, and the previous control's text can leave the
  // buffer two bytes short of one.
  out.AlignToDword();
  out.Dword(0);  // help id
  out.Dword(0);  // extended style
  out.Dword(ControlStyle(control));
  out.Word(static_cast<uint16_t>(control.x));
  out.Word(static_cast<uint16_t>(control.y));
  out.Word(static_cast<uint16_t>(control.width));
  out.Word(static_cast<uint16_t>(control.height));
  out.Dword(static_cast<uint32_t>(control.id));
  // 0xFFFF says that the next word is a class atom and not a class-name string.
  out.Word(0xFFFF);
  out.Word(ClassAtom(control.kind));
  out.Text(control.text);
  out.Word(0);  // no creation data
}

}  // namespace

std::vector<uint32_t> BuildDialogTemplateEx(const DialogTemplate& dialogTemplate) {
  // Never visible at creation: a modal dialog shows itself, and the main
  // dialog starts hidden behind its tray icon.
  uint32_t style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  if (dialogTemplate.minimizeBox) style |= WS_MINIMIZEBOX;
  TemplateWriter out;
  out.Word(1);       // dlgVer
  out.Word(0xFFFF);  // signature of the extended form
  out.Dword(0);      // help id
  out.Dword(dialogTemplate.applicationWindow ? WS_EX_APPWINDOW : 0);
  out.Dword(style);
  out.Word(static_cast<uint16_t>(dialogTemplate.controls.size()));
  out.Word(0);
  out.Word(0);
  out.Word(static_cast<uint16_t>(dialogTemplate.width));
  out.Word(static_cast<uint16_t>(dialogTemplate.height));
  out.Word(0);  // no menu
  out.Word(0);  // the dialog class
  out.Text(dialogTemplate.caption);
  // DS_SETFONT makes the dialog manager read these fields in this order: point size, weight,
  // italic, charset, face name.
  out.Word(static_cast<uint16_t>(dialogTemplate.pointSize));
  out.Word(FW_NORMAL);
  out.Byte(0);  // not italic
  out.Byte(DEFAULT_CHARSET);
  out.Text(dialogTemplate.fontName);
  for (const ControlTemplate& control : dialogTemplate.controls) WriteControl(out, control);
  return out.Finish();
}
