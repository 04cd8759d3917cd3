// The "host:port" texts of the report, mail and update servers: a port is
// taken only when it is a whole port number, and the host and port put
// together give the text back.
#include "common/strings.h"
#include "fuzz_check.h"
#include "platform/ftp_client.h"
#include "update/update_server.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = InputText(data, size);

  uint16_t port = 0;
  if (ParsePortNumber(text, &port)) {
    FUZZ_CHECK(port >= 1);
    FUZZ_CHECK(text.size() <= 5 && text.find_first_not_of("0123456789") == std::string::npos);
    FUZZ_CHECK(std::stoul(text) == port);
  }

  std::string host;
  int serverPort = 0;
  platform::SplitServerAddress(text, &host, &serverPort);
  if (host != text) {
    uint16_t written = 0;
    FUZZ_CHECK(text.size() > host.size() && text[host.size()] == ':');
    FUZZ_CHECK(text.compare(0, host.size(), host) == 0);
    FUZZ_CHECK(ParsePortNumber(text.substr(host.size() + 1), &written) && written == serverPort);
  }

  if (IsPlainServerAddress(text)) {
    FUZZ_CHECK(!text.empty());
    FUZZ_CHECK(text.find_first_of("/?#@% \t\r\n") == std::string::npos);
  }
  return 0;
}
