// Prints the time and the peak memory of mailing a 100 MB diagnostic log
// (the largest the Logs dialog allows) through Send Mail, to a loopback
// server that only counts what it receives.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "mail/send_mail_command.h"

namespace {

// 100 MiB, that is 104857600 bytes.
constexpr size_t kLogBytes = 100u * 1024 * 1024;

// ru_maxrss is the peak so far, in kilobytes on Linux, so the value after the send can only be
// equal or higher.
long PeakMemoryKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void WriteLog(const std::string& path) {
  std::ofstream file(path, std::ios::binary);
  const std::string line = "[2026-12-12@12:00:00] Diag: CVantor::UploadData() succeeded for site 1234\r\n";
  // Only whole lines are written, so the file stays at or below kLogBytes.
  for (size_t written = 0; written + line.size() <= kLogBytes; written += line.size()) file << line;
}

// Enough of SMTP for one mail: every command gets its usual success reply,
// and the data is read up to its final period and dropped.
class SinkServer {
 public:
  // The address keeps port 0, so the system picks a free loopback port, which getsockname reads
  // back. The thread starts last, once port_ is known.
  SinkServer() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 1);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~SinkServer() {
    // Joining waits for Serve to return after QUIT or after the client closes.
    thread_.join();
    close(listener_);
  }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  // In command mode, input is split into CRLF lines and each gets a reply. DATA switches to data
  // mode until the final period.
  void Serve() {
    const int connection = accept(listener_, nullptr, nullptr);
    Say(connection, "220 sink\r\n");
    std::string input;
    bool inData = false;
    char buffer[65536];
    for (;;) {
      const ssize_t count = recv(connection, buffer, sizeof buffer, 0);
      if (count <= 0) break;
      input.append(buffer, static_cast<size_t>(count));
      if (inData) {
        // The end marker may arrive split across two reads, for example "\r\n." and then "\r\n".
        // Keeping only the last 8 bytes finds it without holding the whole mail.
        if (input.size() >= 5 && input.compare(input.size() - 5, 5, "\r\n.\r\n") == 0) {
          inData = false;
          input.clear();
          Say(connection, "250 taken\r\n");
        } else if (input.size() > 8) {
          input.erase(0, input.size() - 8);
        }
        continue;
      }
      // The loop stops right after DATA; bytes already read past that line stay in input as the
      // start of the data.
      for (size_t end; !inData && (end = input.find("\r\n")) != std::string::npos;) {
        const std::string line = input.substr(0, end);
        input.erase(0, end + 2);
        if (line.rfind("DATA", 0) == 0) {
          inData = true;
          Say(connection, "354 go on\r\n");
        } else if (line.rfind("QUIT", 0) == 0) {
          Say(connection, "221 bye\r\n");
          close(connection);
          return;
        } else {
          Say(connection, "250 ok\r\n");
        }
      }
    }
    close(connection);
  }

  static void Say(int connection, const char* text) {
    // MSG_NOSIGNAL turns a write to a closed client into an error instead of SIGPIPE.
    ssize_t ignored = send(connection, text, std::char_traits<char>::length(text), MSG_NOSIGNAL);
    (void)ignored;
  }

  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace

int main() {
  const std::filesystem::path directory = std::filesystem::temp_directory_path() / "trellane-mail-bench";
  std::filesystem::remove_all(directory);
  std::filesystem::create_directories(directory);
  // Points the settings store at the temporary directory.
  setenv("TRELLANE_REGISTRY_DIR", directory.c_str(), 1);
  const std::string log = (directory / "Diagnostic.log").string();
  WriteLog(log);
  // Measured after the log file is written, so only the send's own growth shows in the second
  // figure.
  const long before = PeakMemoryKb();

  SendMailFields fields;
  fields.to = "support@vendor.example";
  fields.from = "site@dealer.example";
  fields.subject = "Diagnostic log";
  fields.attachment = log;
  SendMailResult result;
  double seconds = 0;
  {
    SinkServer server;
    fields.serverAddress = server.Address();
    const auto start = std::chrono::steady_clock::now();
    result = SendMail(fields);
    // The time is taken before the block ends, so waiting for the server thread is not counted.
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  std::printf("Mail Log of a %.0f MB log: %s\n", kLogBytes / 1048576.0, DescribeSendMailResult(result).c_str());
  std::printf("time: %.2f s\n", seconds);
  std::printf("peak memory: %.1f MB before the send, %.1f MB after it\n", before / 1024.0,
              PeakMemoryKb() / 1024.0);
  std::filesystem::remove_all(directory);
  // The exit status reports only whether the mail was sent.
  return result.Sent() ? 0 : 1;
}
