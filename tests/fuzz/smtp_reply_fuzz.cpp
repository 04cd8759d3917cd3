// SMTP replies as the client reads them: single and multi-line replies, cut
// or over-long ones. Each command gets one reply whose code is the number
// its text starts with; nothing read is kept beyond the reply size limit.
#include "fuzz_check.h"
#include "mail/smtp.h"
#include "reply_peer.h"

namespace {

int LeadingCode(const std::string& reply) {
  int code = 0;
  for (size_t i = 0; i < 3 && i < reply.size() && reply[i] >= '0' && reply[i] <= '9'; ++i) {
    code = code * 10 + (reply[i] - '0');
  }
  return code;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ReplyPeer peer;
  std::vector<std::string> replies = RepliesFrom(data, size);
  // A greeting and a plain HELO answer first, so the replies from the input
  // all meet NOOP.
  replies.insert(replies.begin(), {"220 fuzz\r\n", "250-fuzz\r\n250 AUTH LOGIN\r\n"});
  size_t count = replies.size();
  peer.Start(std::move(replies));
  {
    CSmtp smtp;
    smtp.replyTimeout = 1;
    if (smtp.Connect(peer.Address())) {
      for (size_t i = 2; i < count; ++i) {
        int code = smtp.SendCommand("NOOP\r\n");
        if (code == -1) break;
        FUZZ_CHECK(code == LeadingCode(smtp.LastReply()));
        FUZZ_CHECK(smtp.LastReply().size() <= 64 * 1024);
      }
    }
  }
  peer.Finish();
  return 0;
}
