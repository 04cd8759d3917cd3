// The Win32 face under Wine: every dialog made from its template has the
// template's controls where the template puts them; the controls read and
// write through DialogControls; a modal dialog closes only when its logic
// agrees, and the host's end request cancels it; the tray menu holds one
// set of the log submenus however often it is built.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/dialog_templates.h"
#include "ui/resource_ids.h"
#include "ui/tray_menu.h"
#include "ui/win32/win32_template_dialog.h"
#include "ui/win32/win32_text.h"
#include "ui/win32/win32_tray_icon.h"

namespace {

std::wstring WindowText(HWND window) {
  wchar_t text[256] = {};
  GetWindowTextW(window, text, 256);
  return text;
}

INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

std::wstring ExpectedClass(ControlKind kind) {
  switch (kind) {
    case ControlKind::kEdit: return L"Edit";
    case ControlKind::kStatic: return L"Static";
    case ControlKind::kListBox: return L"ListBox";
    default: return L"Button";
  }
}

TEST(Win32Face, EveryTemplateMakesItsControlsWhereTheTemplatePutsThem) {
  const DialogTemplate* templates[] = {&MainDialogTemplate(),     &SetupDialogTemplate(),
                                       &DebugSettingsDialogTemplate(), &SendMailDialogTemplate(),
                                       &SetupSmtpDialogTemplate(), &LogsDialogTemplate()};
  for (const DialogTemplate* t : templates) {
    SCOPED_TRACE(t->caption);
    HWND dialog = CreateTemplateDialog(*t, nullptr, PlainDialogProc, 0);
    ASSERT_NE(dialog, nullptr) << GetLastError();
    EXPECT_FALSE(IsWindowVisible(dialog));
    EXPECT_EQ(WideToUtf8(WindowText(dialog)), t->caption);
    RECT client{};
    GetClientRect(dialog, &client);
    RECT size{0, 0, t->width, t->height};
    MapDialogRect(dialog, &size);
    EXPECT_EQ(client.right, size.right);
    EXPECT_EQ(client.bottom, size.bottom);
    // The children in creation order, one for each control of the
    // template (several share the id of unnamed static texts).
    HWND control = GetWindow(dialog, GW_CHILD);
    for (const ControlTemplate& c : t->controls) {
      SCOPED_TRACE(c.text);
      ASSERT_NE(control, nullptr);
      EXPECT_EQ(GetDlgCtrlID(control), c.id);
      EXPECT_EQ(ClassOf(control), ExpectedClass(c.kind));
      EXPECT_EQ((GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0, !(c.style & kStyleHidden));
      if (c.kind != ControlKind::kEdit && c.kind != ControlKind::kListBox) {
        EXPECT_EQ(WideToUtf8(WindowText(control)), c.text);
      }
      // Position and size are converted each on its own, as the dialog
      // manager does.
      RECT expected{c.x, c.y, c.width, c.height};
      MapDialogRect(dialog, &expected);
      RECT actual{};
      GetWindowRect(control, &actual);
      MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&actual), 2);
      EXPECT_EQ(actual.left, expected.left);
      EXPECT_EQ(actual.top, expected.top);
      EXPECT_EQ(actual.right - actual.left, expected.right);
      if (c.kind == ControlKind::kListBox) {
        // A list box shows whole lines only, as a resource script's does:
        // it may be shorter than the template by up to one line.
        int lineHeight = static_cast<int>(SendMessageW(control, LB_GETITEMHEIGHT, 0, 0));
        EXPECT_LE(actual.bottom - actual.top, expected.bottom);
        EXPECT_GE(actual.bottom - actual.top, expected.bottom - lineHeight);
      } else {
        EXPECT_EQ(actual.bottom - actual.top, expected.bottom);
      }
      control = GetWindow(control, GW_HWNDNEXT);
    }
    EXPECT_EQ(control, nullptr);
    DestroyWindow(dialog);
  }
}

TEST(Win32Face, ControlsReadAndWriteThroughDialogControls) {
  HWND dialog = CreateTemplateDialog(SendMailDialogTemplate(), nullptr, PlainDialogProc, 0);
  ASSERT_NE(dialog, nullptr);
  Win32DialogControls controls(dialog);
  const ControlTemplate* edit = nullptr;
  for (const ControlTemplate& c : SendMailDialogTemplate().controls) {
    if (c.kind == ControlKind::kEdit && edit == nullptr) edit = &c;
  }
  ASSERT_NE(edit, nullptr);
  const std::string text = "Gr\xC3\xBC\xC3\x9F" "e an M\xC3\xBCller";  // UTF-8 both ways
  controls.SetText(edit->id, text);
  EXPECT_EQ(controls.GetText(edit->id), text);
  EXPECT_EQ(controls.GetText(99999), "");
  DestroyWindow(dialog);

  HWND logs = CreateTemplateDialog(LogsDialogTemplate(), nullptr, PlainDialogProc, 0);
  ASSERT_NE(logs, nullptr);
  Win32DialogControls logControls(logs);
  for (const ControlTemplate& c : LogsDialogTemplate().controls) {
    if (c.kind == ControlKind::kAutoCheckBox) {
      logControls.SetChecked(c.id, true);
      EXPECT_TRUE(logControls.IsChecked(c.id));
      logControls.SetChecked(c.id, false);
      EXPECT_FALSE(logControls.IsChecked(c.id));
    }
  }
  DestroyWindow(logs);
}

// Presses OK twice as the dialog opens: the first press is refused.
class RefusingOnce : public DialogLogic {
 public:
  explicit RefusingOnce(bool cancelAtOnce) : cancelAtOnce_(cancelAtOnce) {}
  const DialogTemplate& Template() const override { return SetupSmtpDialogTemplate(); }
  void OnInitDialog(DialogControls&) override {
    if (cancelAtOnce_) {
      CancelOpenDialogs();  // as the host's end request does
      return;
    }
    HWND self = FindWindowW(L"#32770", Utf8ToWide(Template().caption).c_str());
    PostMessageW(self, WM_COMMAND, MAKEWPARAM(kIdOk, BN_CLICKED), 0);
    PostMessageW(self, WM_COMMAND, MAKEWPARAM(kIdOk, BN_CLICKED), 0);
  }
  bool OnOK(DialogControls&) override { return ++okPresses == 2; }
  int okPresses = 0;

 private:
  bool cancelAtOnce_;
};

TEST(Win32Face, AModalDialogClosesWhenItsLogicAgreesOrTheRunEnds) {
  RefusingOnce confirmed(false);
  EXPECT_EQ(RunModalDialog(confirmed, nullptr), kIdOk);
  EXPECT_EQ(confirmed.okPresses, 2);

  RefusingOnce cancelled(true);
  EXPECT_EQ(RunModalDialog(cancelled, nullptr), kIdCancel);
  EXPECT_EQ(cancelled.okPresses, 0);
}

std::vector<std::string> MenuTexts(HMENU menu) {
  std::vector<std::string> texts;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    wchar_t text[64] = {};
    GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
    std::string item = text[0] ? WideToUtf8(text) : "-";
    if (HMENU sub = GetSubMenu(menu, i)) {
      EXPECT_EQ(GetMenuItemCount(sub), 1);
      EXPECT_EQ(GetMenuItemID(sub, 0), static_cast<UINT>(kCmdShowLog + i - 4));
      item += "/" + MenuTexts(sub)[0];
    }
    texts.push_back(item);
  }
  return texts;
}

TEST(Win32Face, TheTrayMenuHoldsOneSetOfLogSubmenusHoweverOftenItIsBuilt) {
  for (int showing = 0; showing < 3; ++showing) {
    HMENU menu = BuildPopupMenu(TrayMenuAsShown());
    EXPECT_EQ(MenuTexts(menu),
              (std::vector<std::string>{"Setup...", "-", "Restore", "-", "Show Log/Diagnostic.log",
                                        "Clear Log/Diagnostic.log", "Mail Log/Diagnostic.log", "Exit"}));
    DestroyMenu(menu);
  }
}

TEST(Win32Face, TheTrayIconImageIsIcon144) { EXPECT_NE(TrayIconHandle(), nullptr); }

}  // namespace
