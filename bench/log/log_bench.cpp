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

// Processor time of this process, so a busy machine shows in the gap
// between it and the elapsed time.
double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

struct Times {
  double elapsed = 0;
  double cpu = 0;
};

template <typename Work>
void Measure(Times* times, Work work) {
  auto start = std::chrono::steady_clock::now();
  double cpuStart = CpuSeconds();
  work();
  times->cpu += CpuSeconds() - cpuStart;
  times->elapsed += Seconds(std::chrono::steady_clock::now() - start);
}

void LogEntries(int first) {
  CSettings& settings = TheSettings();
  for (int i = first; i < first + kEntriesPerRound; ++i) {
    settings.LogPrintf("Diag: entry %d of the benchmark, %s", i, "some text");
  }
}

void PlainLoop(const std::string& directory) {
  std::string path = directory + "/plain.buf";
  std::string line = "[2026-12-12@12:00:00] Diag: entry 00000 of the benchmark, some text\r\n";
  for (int i = 0; i < kEntriesPerRound; ++i) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    lseek(fd, 0, SEEK_END);
    ssize_t ignored = write(fd, line.data(), line.size());
    (void)ignored;
    close(fd);
    if (i % 1000 == 999) truncate(path.c_str(), 0);  // keep the file as small as the log's buffers
  }
}

}  // namespace

int main() {
  std::string directory = (std::filesystem::temp_directory_path() / "trellane-log-bench").string();
  std::filesystem::remove_all(directory);
  std::filesystem::create_directories(directory);
  setenv("TRELLANE_REGISTRY_DIR", directory.c_str(), 1);
  TheSettings().Log().Init("Diagnostic", 100 * 1024, directory);
  Times log, plain;
  for (int round = 0; round < kRounds; ++round) {
    // Each goes first in half the rounds: what runs second finds the other's
    // pages and caches warm or dirty.
    auto logRound = [&] { Measure(&log, [&] { LogEntries(round * kEntriesPerRound); }); };
    auto plainRound = [&] { Measure(&plain, [&] { PlainLoop(directory); }); };
    if (round % 2 == 0) {
      logRound();
      plainRound();
    } else {
      plainRound();
      logRound();
    }
  }
  std::printf("LogPrintf:  %d entries in %.3f s (%.3f s processor), %.0f entries/s\n", kEntries, log.elapsed, log.cpu,
              kEntries / log.elapsed);
  std::printf("plain loop: %d entries in %.3f s (%.3f s processor), %.0f entries/s\n", kEntries, plain.elapsed,
              plain.cpu, kEntries / plain.elapsed);
  std::printf("ratio (log time / plain time): %.2f elapsed, %.2f processor\n", log.elapsed / plain.elapsed,
              log.cpu / plain.cpu);
  std::filesystem::remove_all(directory);
  return 0;
}
