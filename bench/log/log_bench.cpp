// Prints how fast the diagnostic log takes entries, beside a plain loop that
// makes the same open, seek, write and close calls, so the ratio shows. The
// two run in alternating rounds, so a machine busy with other work weighs on
// both alike.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "config/rotating_log.h"
#include "config/settings.h"

namespace {

constexpr int kEntries = 100000;
constexpr int kRounds = 10;
constexpr int kEntriesPerRound = kEntries / kRounds;

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

double TimeLog(int first) {
  CSettings& settings = TheSettings();
  auto start = std::chrono::steady_clock::now();
  for (int i = first; i < first + kEntriesPerRound; ++i) {
    settings.LogPrintf("Diag: entry %d of the benchmark, %s", i, "some text");
  }
  return Seconds(std::chrono::steady_clock::now() - start);
}

double TimePlainLoop(const std::string& directory) {
  std::string path = directory + "/plain.buf";
  std::string line = "[2026-12-12@12:00:00] Diag: entry 00000 of the benchmark, some text\r\n";
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kEntriesPerRound; ++i) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    lseek(fd, 0, SEEK_END);
    ssize_t ignored = write(fd, line.data(), line.size());
    (void)ignored;
    close(fd);
    if (i % 1000 == 999) truncate(path.c_str(), 0);  // keep the file as small as the log's buffers
  }
  return Seconds(std::chrono::steady_clock::now() - start);
}

}  // namespace

int main() {
  std::string directory = (std::filesystem::temp_directory_path() / "trellane-log-bench").string();
  std::filesystem::remove_all(directory);
  std::filesystem::create_directories(directory);
  setenv("TRELLANE_REGISTRY_DIR", directory.c_str(), 1);
  TheSettings().Log().Init("Diagnostic", 100 * 1024, directory);
  double logSeconds = 0, plainSeconds = 0;
  for (int round = 0; round < kRounds; ++round) {
    // Each goes first in half the rounds: what runs second finds the other's
    // pages and caches warm or dirty.
    if (round % 2 == 0) {
      logSeconds += TimeLog(round * kEntriesPerRound);
      plainSeconds += TimePlainLoop(directory);
    } else {
      plainSeconds += TimePlainLoop(directory);
      logSeconds += TimeLog(round * kEntriesPerRound);
    }
  }
  std::printf("LogPrintf:  %d entries in %.3f s, %.0f entries/s\n", kEntries, logSeconds, kEntries / logSeconds);
  std::printf("plain loop: %d entries in %.3f s, %.0f entries/s\n", kEntries, plainSeconds, kEntries / plainSeconds);
  std::printf("ratio (log time / plain time): %.2f\n", logSeconds / plainSeconds);
  std::filesystem::remove_all(directory);
  return 0;
}
