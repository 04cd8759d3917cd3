// bench_report [upload MB] [runs]: CVantor::SendData of a 10 MB report to a
// local pyftpdlib server, beside `curl -T` to the same server and account.
// (The report's encryption beside `openssl enc` is bench_crypto's.)
// Times are the median of the runs (3 by default). Figures to read, not a test.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ftp_server.h"
#include "platform/paths.h"
#include "registry_sandbox.h"
#include "report/vantor.h"
#include "temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Unlike bench_crypto, the header size here is counted exactly. The loop stops before a row plus
// the 7-byte "</File>" would reach the requested size.
void WriteReport(const std::string& path, size_t bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  const std::string row = "<tblTransactions>1042|R1|12.50|2007-07-16 10:00:00</tblTransactions>\r\n";
  const std::string head = "<File>\r\n<CurrCompTime>0</CurrCompTime><Version>1.0.0.1</Version>";
  out << head;
  size_t written = head.size();
  while (written + row.size() + 7 < bytes) {
    out << row;
    written += row.size();
  }
  out << "</File>";
}

template <typename Step>
double MedianSeconds(int runs, Step step) {
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    const auto start = Clock::now();
    if (!step()) return -1;
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Prints both timings, their rates in MB per second and ours divided by theirs; a ratio above 1
// means CVantor was slower.
void PrintPair(const char* title, double megabytes, const char* ours, double oursSeconds, const char* theirs,
               double theirsSeconds) {
  std::printf("%s (%.1f MB)\n", title, megabytes);
  std::printf("  %-32s %8.3f s  %8.1f MB/s\n", ours, oursSeconds, megabytes / oursSeconds);
  std::printf("  %-32s %8.3f s  %8.1f MB/s\n", theirs, theirsSeconds, megabytes / theirsSeconds);
  std::printf("  ratio (ours / theirs)            %8.2f\n", oursSeconds / theirsSeconds);
}

}  // namespace

int main(int argc, char** argv) {
  const size_t uploadMB = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 10;
  // atoi gives 0 for a non-numeric argument.
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  TempDir work;
  TempDir serverDir;
  RegistrySandbox registry;
  // The report is written in work's directory, which is made current; the previous directory is
  // put back once both uploads are done.
  const std::string previous = platform::CurrentDirectory();
  platform::SetCurrentDirectory(work.path());
  CVantor vantor;

  // One report file, sent by both to the same server and account.
  FtpServer server;
  // One read-write account whose files land in serverDir.
  if (!server.Start({{"site1234", "s3cret", serverDir.path(), kFtpReadWrite}})) {
    std::fprintf(stderr, "the FTP server did not start\n");
    return 1;
  }
  // Both uploads send this same file.
  WriteReport("1234.xml", uploadMB * 1000000);
  const double uploadSize = static_cast<double>(fs::file_size("1234.xml")) / 1e6;
  vantor.SetAccount(server.Address(), "site1234", "s3cret", "1234");
  const double ourUpload = MedianSeconds(runs, [&] { return vantor.SendData(); });
  // curl stores its copy as curl.xml in passive mode; -s -S keeps it quiet but still prints
  // errors.
  const std::string curl = "curl -s -S --ftp-pasv -T 1234.xml ftp://site1234:s3cret@" + server.Address() +
                           "/curl.xml";
  const double theirUpload = MedianSeconds(runs, [&] { return std::system(curl.c_str()) == 0; });
  platform::SetCurrentDirectory(previous);

  // A negative time marks a failed run, and no figures are printed.
  if (ourUpload < 0 || theirUpload < 0) {
    std::fprintf(stderr, "a run failed (SendData %.3f, curl %.3f)\n", ourUpload, theirUpload);
    return 1;
  }
  std::printf("median of %d runs\n", runs);
  PrintPair("upload to a local FTP server", uploadSize, "CVantor::SendData", ourUpload, "curl -T", theirUpload);
  return 0;
}
