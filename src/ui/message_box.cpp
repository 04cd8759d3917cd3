#include "ui/message_box.h"

#include "config/string_resources.h"

const char kMessageBoxCaption[] = "Vantor.dll";

namespace {

// Message boxes appear only on the host's thread, so the service in use is
// plain state of that thread's code.
MessageBoxService* g_service = nullptr;

MessageBoxService& CurrentService() { return g_service ? *g_service : ToolkitMessageBoxService(); }

MessageAnswer Dismissed(MessageButtons buttons) {
  return buttons == MessageButtons::kYesNo ? MessageAnswer::kNo : MessageAnswer::kOk;
}

}  // namespace

MessageAnswer ShowMessageBox(const std::string& text, MessageButtons buttons, MessageIcon icon) {
  return CurrentService().Show(MessageRequest{text, buttons, icon});
}

MessageAnswer ShowMessageResource(unsigned resourceId, MessageButtons buttons, MessageIcon icon) {
  std::string text;
  if (!LoadStringResource(resourceId, &text)) return Dismissed(buttons);
  return ShowMessageBox(text, buttons, icon);
}

ScopedMessageBoxService::ScopedMessageBoxService(MessageBoxService& service) : previous_(g_service) {
  g_service = &service;
}

ScopedMessageBoxService::~ScopedMessageBoxService() { g_service = previous_; }
