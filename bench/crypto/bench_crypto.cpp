// bench_crypto [megabytes]: the time EncryptReportFile takes for a report of
// that size (50 MB by default) and the time of
// `openssl enc -des-ede3-cbc` with the same key on the same file.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "crypto/report_file_encryption.h"
#include "crypto/report_key.h"
#include "platform/posix/cipher_openssl_key.h"

namespace {

using Clock = std::chrono::steady_clock;

// Writes a header, repeated rows and "</File>". The loop stops before the next row plus the 7-byte
// closing tag would reach the requested size, so the file ends just around it.
void WriteReport(const std::string& path, size_t bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  const std::string row =
      "<tblTrans><ID>1042</ID><Amount>12.50</Amount><Note>coffee</Note></tblTrans>\r\n";
  out << "<File>\r\n<CurrCompTime>0</CurrCompTime><Version>1.0.0.1</Version>";
  size_t written = 60;
  while (written + row.size() + 7 < bytes) {
    out << row;
    written += row.size();
  }
  out << "</File>";
}

// Each byte becomes two lowercase hex digits, the form openssl's -K takes; for example, bytes 0x0A
// 0xFF give "0aff". digits holds two characters plus the terminator.
std::string Hex(const std::string& bytes) {
  std::string hex;
  char digits[3];
  for (unsigned char c : bytes) {
    std::snprintf(digits, sizeof digits, "%02x", c);
    hex += digits;
  }
  return hex;
}

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  // A non-numeric argument parses as 0 and gives an almost empty report.
  const size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50;
  // The random suffix keeps runs started together out of each other's directory.
  const auto dir = std::filesystem::temp_directory_path() /
                   ("trellane-bench-crypto-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(dir);
  const std::string report = (dir / "1234.xml").string();
  const std::string opensslInput = (dir / "copy.xml").string();
  WriteReport(report, megabytes * 1000000);
  // The copy is taken before EncryptReportFile rewrites the report in place, so openssl reads the
  // same plain text.
  std::filesystem::copy_file(report, opensslInput);
  const double size = static_cast<double>(std::filesystem::file_size(report)) / 1e6;

  std::string key;
  uint32_t error = 0;
  // The key is derived here only so that openssl can be given the same key in hex.
  if (!platform::openssl::DeriveKey(kReportAlgorithm, kReportPassPhrase, &key, &error)) {
    std::fprintf(stderr, "cannot derive the report key (0x%08X)\n", error);
    return 1;
  }

  auto start = Clock::now();
  const bool encrypted = EncryptReportFile(report);
  const double ours = Seconds(start);

  // The paths are quoted for the shell, and openssl gets the derived key and a fixed IV.
  const std::string command = "openssl enc -des-ede3-cbc -K " + Hex(key) +
                              " -iv 0000000000000000 -in '" + opensslInput + "' -out '" +
                              (dir / "copy.enc").string() + "'";
  start = Clock::now();
  const int opensslStatus = std::system(command.c_str());
  const double theirs = Seconds(start);

  // The directory is removed before the results are checked, so a failed run also leaves nothing
  // behind.
  std::filesystem::remove_all(dir);
  if (!encrypted || opensslStatus != 0) {
    std::fprintf(stderr, "a run failed (EncryptReportFile %s, openssl status %d)\n",
                 encrypted ? "ok" : "failed", opensslStatus);
    return 1;
  }
  std::printf("report size                 %8.1f MB\n", size);
  std::printf("EncryptReportFile (in place) %7.3f s  %7.1f MB/s\n", ours, size / ours);
  std::printf("openssl enc -des-ede3-cbc    %7.3f s  %7.1f MB/s\n", theirs, size / theirs);
  // A ratio above 1 means EncryptReportFile took longer than openssl.
  std::printf("ratio (ours / openssl time)  %7.2f\n", ours / theirs);
  return 0;
}
