/*
 * Tests the rotating diagnostic log through CRotatingLog's calls and the files it leaves behind:
 * two buffer files, an ini file holding the active buffer index, and the joined log file. Each
 * fixture test starts from a fresh temporary directory, with section "Diagnostic", size 200 and a
 * header. The last test checks where the default log directory is made.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <sstream>
#include <thread>
#include <vector>

#include "config/rotating_log.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "platform/ini.h"
#include "temp_dir.h"

namespace {

constexpr char kHeader[] = "HEADER";
// Each entry is "[yyyy-mm-dd@hh:mm:ss] " (22 bytes) + text + "\r\n".
constexpr size_t kStampedOverhead = 24;

class RotatingLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each buffer's limit comes out at half this size, 100 bytes, which the switching test counts
    // on.
    ASSERT_TRUE(log.Init("Diagnostic", 200, dir.path()));
    log.SetHeader(kHeader);
  }
  std::string Buffer(int index) { return ReadFileText(log.bufferPath(index)); }
  std::string Joined() {
    std::string path;
    EXPECT_TRUE(log.GetLogFile(path));
    return ReadFileText(path);
  }

  TempDir dir;
  CRotatingLog log;
};

}  // namespace

TEST_F(RotatingLogTest, EntriesAreTimeStampedLinesWrittenLiterally) {
  // The format only places the text, so the %-sequences inside the argument must reach the file
  // unchanged as 15 bytes of text.
  ASSERT_TRUE(log.WriteFormat("%s", "100% done %d %s"));
  std::string line = Buffer(0);
  ASSERT_EQ(line.size(), kStampedOverhead + 15);
  EXPECT_EQ(line[0], '[');
  // '[' is at 0 and "yyyy-mm-dd" fills 1 to 10, so the '@' is at 11; the time fills 12 to 19, so
  // the ']' is at 20.
  EXPECT_EQ(line[11], '@');
  EXPECT_EQ(line.substr(20), "] 100% done %d %s\r\n");
}

TEST_F(RotatingLogTest, SwitchesBufferOneEntryAfterTheLimit) {
  // bufferLimit is 100: the entry that finds 100 bytes or more still goes
  // to buffer 0; the next one flips to buffer 1 and truncates it there.
  WriteFileText(log.bufferPath(1), "old entries of buffer one\r\n");
  const std::string text(76, 'x');  // 100 bytes per entry
  ASSERT_TRUE(log.Write(text, true));
  EXPECT_EQ(Buffer(1), "old entries of buffer one\r\n");  // not truncated yet
  ASSERT_TRUE(log.Write(text, true));
  // The second 100-byte entry found exactly 100 bytes, the limit, yet still went to buffer 0, and
  // no index has been written to the ini file yet.
  EXPECT_EQ(Buffer(0).size(), 200u);
  EXPECT_EQ(platform::IniReadString(log.iniPath(), "Diagnostic", "Log Buffer Index", "none"), "none");
  ASSERT_TRUE(log.Write("next", true));
  EXPECT_EQ(log.bufferIndex(), 1);
  EXPECT_EQ(Buffer(1).substr(20), "] next\r\n");
  EXPECT_EQ(platform::IniReadInt(log.iniPath(), "Diagnostic", "Log Buffer Index", -1), 1);
  EXPECT_EQ(Buffer(0).size(), 200u);  // the older buffer is kept whole
}

TEST_F(RotatingLogTest, JoinReadsOldestFirstAndClearLeavesTheHeaderAlone) {
  EXPECT_EQ(Joined(), std::string(kHeader) + "\r\n");
  const std::string text(76, 'a');
  log.Write(text, true);
  log.Write(text, true);
  log.Write("newest", true);
  std::string joined = Joined();
  EXPECT_EQ(joined.find(kHeader), 0u);
  EXPECT_LT(joined.find(text), joined.find("newest"));
  // 8 bytes of header line, all 200 bytes of buffer 0, then the 30-byte "newest" entry from buffer
  // 1.
  EXPECT_EQ(joined.size(), 8 + 200 + kStampedOverhead + 6);

  log.Clear();
  EXPECT_FALSE(platform::FileExists(log.bufferPath(0)));
  EXPECT_FALSE(platform::FileExists(log.bufferPath(1)));
  EXPECT_EQ(Joined(), std::string(kHeader) + "\r\n");
}

TEST_F(RotatingLogTest, IndexFileIsCreatedEmptyAndSurvivesARestart) {
  // Init alone creates the ini file, which stays empty until the index changes.
  EXPECT_EQ(ReadFileText(log.iniPath()), "");
  // A tiny maximum leaves buffer 0 full after its first entry; by the rule above the second entry
  // still lands there and the third switches.
  log.SetMaxSize(2);
  log.Write("creates the buffer", true);
  log.Write("finds it full", true);
  log.Write("switches", true);
  ASSERT_EQ(log.bufferIndex(), 1);

  CRotatingLog restarted;
  ASSERT_TRUE(restarted.Init("Diagnostic", 200, dir.path()));
  // The index is read back from the ini file rather than starting again at 0.
  EXPECT_EQ(restarted.bufferIndex(), 1);
}

TEST_F(RotatingLogTest, DamagedIndexStartsWithTheFirstBuffer) {
  TempDir other;
  // Index 7 names neither buffer, so Init falls back to buffer 0.
  WriteFileText(other.File("Diagnostic.ini"), "[Diagnostic]\r\nLog Buffer Index=7\r\n");
  CRotatingLog damaged;
  ASSERT_TRUE(damaged.Init("Diagnostic", 200, other.path()));
  EXPECT_EQ(damaged.bufferIndex(), 0);
}

TEST_F(RotatingLogTest, CollidingThreadsLoseNoEntry) {
  // Large enough that no switch happens, so all 1000 entries must land in buffer 0.
  log.SetMaxSize(10 * 1024 * 1024);
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([this]() {
      for (int i = 0; i < 250; ++i) log.Write("entry", true);
    });
  }
  for (std::thread& writer : writers) writer.join();
  // 4 threads times 250 entries, each 24 + 5 bytes.
  EXPECT_EQ(Buffer(0).size(), 1000 * (kStampedOverhead + 5));
}

TEST_F(RotatingLogTest, EntriesOfSeveralThreadsStandInTimeOrder) {
  // Writers that read the clock before they wait for the log would write an
  // older second after a newer one where the clock turns; two turns under
  // contention are enough to show it.
  log.SetMaxSize(256 * 1024 * 1024);
  std::atomic<bool> stop {false};
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([this, &stop]() {
      while (!stop) log.Write("entry", true);
    });
  }
  const std::time_t start = std::time(nullptr);
  while (std::time(nullptr) < start + 2) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  stop = true;
  for (std::thread& writer : writers) writer.join();

  std::istringstream lines(Buffer(0));
  std::string line, previous;
  size_t count = 0;
  while (std::getline(lines, line)) {
    // Characters 1 to 19 are the stamp; in this fixed-width form, string order is time order.
    std::string stamp = line.substr(1, 19);
    // previous starts empty, which sorts before any stamp, so the first line always passes.
    ASSERT_LE(previous, stamp) << "entry " << count << " is older than the one before it";
    previous = stamp;
    ++count;
  }
  EXPECT_GT(count, 0u);
}

TEST(RotatingLogDirectory, DefaultIsLogsBesideTheExecutableOrTheExecutableDirectory) {
  TempDir exeDir;
  const std::string separator(1, platform::kPathSeparator);
  // DefaultDirectoryBeside returns the Logs path with a trailing separator and creates the
  // directory.
  EXPECT_EQ(CRotatingLog::DefaultDirectoryBeside(exeDir.path()), exeDir.path() + separator + "Logs" + separator);
  EXPECT_TRUE(platform::DirectoryExists(exeDir.path() + "/Logs"));

  // A file named Logs keeps the directory from being made, even for root.
  TempDir blocked;
  WriteFileText(blocked.File("Logs"), "");
  // When Logs cannot be made, the given directory itself is returned, again with a trailing
  // separator.
  EXPECT_EQ(CRotatingLog::DefaultDirectoryBeside(blocked.path()), blocked.path() + separator);
}
