// Message boxes shown with Qt.
#include <QApplication>
#include <QMessageBox>
#include <cstdio>

#include "ui/message_box.h"

namespace {

// A value outside the four cases falls through to no icon.
QMessageBox::Icon ToQtIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::kInformation: return QMessageBox::Information;
    case MessageIcon::kWarning: return QMessageBox::Warning;
    case MessageIcon::kError: return QMessageBox::Critical;
    case MessageIcon::kQuestion: return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

class QtMessageBoxService : public MessageBoxService {
 public:
  MessageAnswer Show(const MessageRequest& request) override {
    // Only kYesNo offers two answers; every other button set shows OK alone.
    bool yesNo = request.buttons == MessageButtons::kYesNo;
    // Without a user interface nobody can answer: say it on the error
    // stream and take the answer that changes nothing.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
      std::fprintf(stderr, "%s: %s\n", kMessageBoxCaption, request.text.c_str());
      return yesNo ? MessageAnswer::kNo : MessageAnswer::kOk;
    }
    // The box's parent is whichever window is active, or none.
    QMessageBox box(ToQtIcon(request.icon), QString::fromUtf8(kMessageBoxCaption),
                    QString::fromStdString(request.text),
                    yesNo ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok,
                    QApplication::activeWindow());
    int answer = box.exec();
    // With OK alone the answer is kOk, however the box was closed.
    if (!yesNo) return MessageAnswer::kOk;
    // Closing a yes/no box any way other than Yes counts as kNo.
    return answer == QMessageBox::Yes ? MessageAnswer::kYes : MessageAnswer::kNo;
  }
};

}  // namespace

MessageBoxService& ToolkitMessageBoxService() {
  static QtMessageBoxService service;
  return service;
}
