// Message boxes shown with the system's MessageBox, over the active window
// of the run's thread.
#include <windows.h>

#include "ui/message_box.h"
#include "ui/win32/win32_text.h"

namespace {

// An icon value not listed here yields 0, which is a box without an icon.
UINT IconFlag(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::kInformation: return MB_ICONINFORMATION;
    case MessageIcon::kWarning: return MB_ICONWARNING;
    case MessageIcon::kError: return MB_ICONERROR;
    case MessageIcon::kQuestion: return MB_ICONQUESTION;
  }
  return 0;
}

class Win32MessageBoxService : public MessageBoxService {
 public:
  // For yes/no, IDYES maps to kYes and any other return maps to kNo; an OK-only box reports kOk
  // whatever MessageBoxW returned.
  MessageAnswer Show(const MessageRequest& request) override {
    bool yesNo = request.buttons == MessageButtons::kYesNo;
    int answer = MessageBoxW(GetActiveWindow(), Utf8ToWide(request.text).c_str(),
                             Utf8ToWide(kMessageBoxCaption).c_str(), (yesNo ? MB_YESNO : MB_OK) | IconFlag(request.icon));
    if (!yesNo) return MessageAnswer::kOk;
    return answer == IDYES ? MessageAnswer::kYes : MessageAnswer::kNo;
  }
};

}  // namespace

// A single service for the process, built on the first call.
MessageBoxService& ToolkitMessageBoxService() {
  static Win32MessageBoxService service;
  return service;
}
