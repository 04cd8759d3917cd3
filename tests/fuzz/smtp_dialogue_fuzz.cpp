// A whole SMTP dialogue (greeting, EHLO or HELO, AUTH LOGIN, one message,
// QUIT) against replies from the input: whatever the server says, the
// client ends with a result and closes without hanging or crashing.
#include "fuzz_check.h"
#include "mail/mail_message.h"
#include "mail/smtp.h"
#include "reply_peer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ReplyPeer peer;
  peer.Start(RepliesFrom(data, size));
  {
    CSmtp smtp;
    smtp.replyTimeout = 1;
    smtp.authUser = "operator";
    smtp.authPassword = "secret";
    if (smtp.Connect(peer.Address())) {
      CMailMessage message;
      message.SetSender(CMailAddress("site@example.com"));
      message.AddRecipient(CMailAddress("support@example.com"));
      message.SetSubject("Log");
      message.AddBodyPart(CMailBodyPart("line one\r\n.\r\nline three\r\n", "text/plain", "us-ascii"));
      int result = smtp.SendMessage(message);
      FUZZ_CHECK(result == -1 || (result >= 0 && result <= 999));
    }
    smtp.Close();
    FUZZ_CHECK(!smtp.IsConnected());
  }
  peer.Finish();
  return 0;
}
