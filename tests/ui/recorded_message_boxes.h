#pragma once
// Answers the agent's message boxes in place of a person, and keeps what
// they said.
#include <deque>
#include <string>
#include <vector>

#include "ui/message_box.h"

class RecordedMessageBoxes : public MessageBoxService {
 public:
  RecordedMessageBoxes() : scope_(*this) {}

  MessageAnswer Show(const MessageRequest& request) override {
    shown.push_back(request);
    if (!answers.empty()) {
      MessageAnswer answer = answers.front();
      answers.pop_front();
      return answer;
    }
    return request.buttons == MessageButtons::kYesNo ? MessageAnswer::kNo : MessageAnswer::kOk;
  }

  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const MessageRequest& request : shown) texts.push_back(request.text);
    return texts;
  }

  std::vector<MessageRequest> shown;
  std::deque<MessageAnswer> answers;  // then OK, or No

 private:
  ScopedMessageBoxService scope_;
};
