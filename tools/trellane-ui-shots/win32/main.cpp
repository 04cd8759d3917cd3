// trellane-ui-shots DIRECTORY, the Windows build: shows every dialog of the
// Win32 face, the tray menu with one of its log submenus open and the tray
// icon, and writes each as the window system drew it to a PNG file in
// DIRECTORY. Under Wine it wants a display (Xvfb will do), best with a
// virtual desktop (wine explorer /desktop=NAME,1024x768).
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../png_file.h"
#include "../shot_list.h"
#include "screen_area.h"
#include "ui/tray_menu.h"
#include "ui/win32/win32_template_dialog.h"
#include "ui/win32/win32_tray_icon.h"

namespace {

std::string directory;

void PumpMessages() {
  MSG message;
  for (int round = 0; round < 5; ++round) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    Sleep(20);
  }
}

// The window as it shows on the screen, frame and caption included.
bool SaveWindow(HWND window, const char* file) {
  RECT frame{};
  GetWindowRect(window, &frame);
  std::string path = directory + "\\" + file;
  if (!SaveScreenArea(frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, path)) {
    std::fprintf(stderr, "trellane-ui-shots: cannot write %s\n", path.c_str());
    return false;
  }
  std::printf("%s\n", path.c_str());
  return true;
}

INT_PTR CALLBACK ShownDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

bool ShootDialog(const DialogTemplate& dialogTemplate, const char* file) {
  HWND dialog = CreateTemplateDialog(dialogTemplate, nullptr, ShownDialogProc, 0);
  if (dialog == nullptr) {
    std::fprintf(stderr, "trellane-ui-shots: cannot create %s (error %lu)\n", file, GetLastError());
    return false;
  }
  SetWindowPos(dialog, HWND_TOP, 40, 40, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
  PumpMessages();
  bool saved = SaveWindow(dialog, file);
  DestroyWindow(dialog);
  return saved;
}

// The menu is modal: a timer, firing inside its loop, takes the picture of
// the menu windows showing (the popup, then the opened submenu) and closes it.
struct MenuShooter {
  static bool ok;
  static int step;
  static void CALLBACK OnTimer(HWND owner, UINT, UINT_PTR timer, DWORD) {
    HWND top = FindWindowW(L"#32768", nullptr);
    if (top == nullptr) return;
    if (step == 0) {
      ok = SaveWindow(top, kTrayMenuShot) && ok;
      // Opens "Show Log" as the keyboard does: the arrow passes over the
      // separators, so Setup..., Restore, Show Log.
      for (int i = 0; i < 3; ++i) PostMessageW(top, WM_KEYDOWN, VK_DOWN, 0);
      PostMessageW(top, WM_KEYDOWN, VK_RIGHT, 0);
      ++step;
      return;
    }
    // The submenu is the newest menu window: the first in Z order.
    ok = SaveWindow(top, kShowLogMenuShot) && ok;
    KillTimer(owner, timer);
    EndMenu();
  }
};
bool MenuShooter::ok = true;
int MenuShooter::step = 0;

bool ShootTrayMenu() {
  HWND owner = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  HMENU menu = BuildPopupMenu(TrayMenuAsShown());
  SetForegroundWindow(owner);
  SetTimer(owner, 1, 400, MenuShooter::OnTimer);
  TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, 300, 200, 0, owner, nullptr);
  DestroyMenu(menu);
  DestroyWindow(owner);
  return MenuShooter::ok && MenuShooter::step == 1;
}

bool ShootTrayIcon() {
  constexpr int kSize = 32;
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), kSize, -kSize, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC memory = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  HICON icon = static_cast<HICON>(LoadImageW(FaceModule(), MAKEINTRESOURCEW(144), IMAGE_ICON, kSize, kSize, 0));
  DrawIconEx(memory, 0, 0, icon, kSize, kSize, 0, nullptr, DI_NORMAL);
  GdiFlush();
  std::vector<uint32_t> pixels(static_cast<const uint32_t*>(bits), static_cast<const uint32_t*>(bits) + kSize * kSize);
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  std::string path = directory + "\\" + kTrayIconShot;
  bool written = icon != nullptr && WritePngFile(path, kSize, kSize, pixels);
  if (written) std::printf("%s\n", path.c_str());
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: trellane-ui-shots DIRECTORY\n");
    return 2;
  }
  directory = argv[1];
  CreateDirectoryA(directory.c_str(), nullptr);
  bool ok = true;
  for (const DialogShot& shot : kDialogShots) ok = ShootDialog(shot.dialog(), shot.file) && ok;
  ok = ShootTrayMenu() && ok;
  ok = ShootTrayIcon() && ok;
  return ok ? 0 : 1;
}
