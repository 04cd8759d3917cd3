// bench_report [encrypt MB] [upload MB] [runs]: the two costly steps of a
// report cycle beside the standard tools doing the same work.
//  - CVantor::EncryptXML on a 50 MB report, beside `openssl enc -des-ede3-cbc`
//    with the same key on the same file;
//  - CVantor::SendData of a 10 MB report to a local pyftpdlib server, beside
//    `curl -T` to the same server and account.
// Times are the median of the runs (3 by default). Figures to read, not a test.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crypto/key_derivation.h"
#include "crypto/report_key.h"
#include "ftp_server.h"
#include "platform/paths.h"
#include "registry_sandbox.h"
#include "report/vantor.h"
#include "temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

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

std::string Hex(const std::string& bytes) {
  std::string hex;
  char digits[3];
  for (unsigned char c : bytes) {
    std::snprintf(digits, sizeof digits, "%02x", c);
    hex += digits;
  }
  return hex;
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

void PrintPair(const char* title, double megabytes, const char* ours, double oursSeconds, const char* theirs,
               double theirsSeconds) {
  std::printf("%s (%.1f MB)\n", title, megabytes);
  std::printf("  %-32s %8.3f s  %8.1f MB/s\n", ours, oursSeconds, megabytes / oursSeconds);
  std::printf("  %-32s %8.3f s  %8.1f MB/s\n", theirs, theirsSeconds, megabytes / theirsSeconds);
  std::printf("  ratio (ours / theirs)            %8.2f\n", oursSeconds / theirsSeconds);
}

}  // namespace

int main(int argc, char** argv) {
  const size_t encryptMB = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50;
  const size_t uploadMB = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 10;
  const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
  TempDir work;
  TempDir serverDir;
  RegistrySandbox registry;
  const std::string previous = platform::CurrentDirectory();
  platform::SetCurrentDirectory(work.path());
  CVantor vantor;

  // Encryption: each run encrypts a fresh plain copy in place.
  WriteReport("plain.xml", encryptMB * 1000000);
  std::string key;
  uint32_t error = 0;
  if (!crypto_internal::DeriveKey(kReportAlgorithm, kReportPassPhrase, &key, &error)) {
    std::fprintf(stderr, "cannot derive the report key (0x%08X)\n", error);
    return 1;
  }
  const double encryptSize = static_cast<double>(fs::file_size("plain.xml")) / 1e6;
  const double ourEncrypt = MedianSeconds(runs, [&] {
    fs::copy_file("plain.xml", "1234.xml", fs::copy_options::overwrite_existing);
    return vantor.EncryptXML("1234.xml");
  });
  const std::string openssl = "openssl enc -des-ede3-cbc -K " + Hex(key) +
                              " -iv 0000000000000000 -in plain.xml -out openssl.enc";
  const double theirEncrypt = MedianSeconds(runs, [&] { return std::system(openssl.c_str()) == 0; });

  // Upload: one report file, sent by both to the same server and account.
  FtpServer server;
  if (!server.Start({{"site1234", "s3cret", serverDir.path(), kFtpReadWrite}})) {
    std::fprintf(stderr, "the FTP server did not start\n");
    return 1;
  }
  WriteReport("1234.xml", uploadMB * 1000000);
  const double uploadSize = static_cast<double>(fs::file_size("1234.xml")) / 1e6;
  vantor.SetAccount(server.Address(), "site1234", "s3cret", "1234");
  const double ourUpload = MedianSeconds(runs, [&] { return vantor.SendData(); });
  const std::string curl = "curl -s -S --ftp-pasv -T 1234.xml ftp://site1234:s3cret@" + server.Address() +
                           "/curl.xml";
  const double theirUpload = MedianSeconds(runs, [&] { return std::system(curl.c_str()) == 0; });
  platform::SetCurrentDirectory(previous);

  if (ourEncrypt < 0 || theirEncrypt < 0 || ourUpload < 0 || theirUpload < 0) {
    std::fprintf(stderr, "a run failed (EncryptXML %.3f, openssl %.3f, SendData %.3f, curl %.3f)\n", ourEncrypt,
                 theirEncrypt, ourUpload, theirUpload);
    return 1;
  }
  std::printf("median of %d runs\n", runs);
  PrintPair("encryption", encryptSize, "CVantor::EncryptXML (in place)", ourEncrypt, "openssl enc -des-ede3-cbc",
            theirEncrypt);
  PrintPair("upload to a local FTP server", uploadSize, "CVantor::SendData", ourUpload, "curl -T", theirUpload);
  return 0;
}
