#pragma once
// Every message box of the agent goes through one service, so a test can
// read what would have been shown and answer it.
#include <string>

enum class MessageButtons { kOk, kYesNo };
enum class MessageIcon { kInformation, kWarning, kError, kQuestion };
enum class MessageAnswer { kOk, kYes, kNo };

struct MessageRequest {
  std::string text;
  MessageButtons buttons = MessageButtons::kOk;
  MessageIcon icon = MessageIcon::kWarning;
};

class MessageBoxService {
 public:
  virtual ~MessageBoxService() = default;
  virtual MessageAnswer Show(const MessageRequest& request) = 0;
};

// The caption of the agent's message boxes: the application's name.
extern const char kMessageBoxCaption[];

MessageAnswer ShowMessageBox(const std::string& text, MessageButtons buttons = MessageButtons::kOk,
                             MessageIcon icon = MessageIcon::kWarning);
// Shows the text of a string resource; an unknown id shows nothing and
// answers as if the box had been dismissed (OK, or No).
MessageAnswer ShowMessageResource(unsigned resourceId, MessageButtons buttons = MessageButtons::kOk,
                                  MessageIcon icon = MessageIcon::kWarning);

// Puts another service in place for as long as the object lives.
class ScopedMessageBoxService {
 public:
  explicit ScopedMessageBoxService(MessageBoxService& service);
  ~ScopedMessageBoxService();
  ScopedMessageBoxService(const ScopedMessageBoxService&) = delete;
  ScopedMessageBoxService& operator=(const ScopedMessageBoxService&) = delete;

 private:
  MessageBoxService* previous_;
};

// The toolkit's own message boxes (qt_message_box.cpp).
MessageBoxService& ToolkitMessageBoxService();
