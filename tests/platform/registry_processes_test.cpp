/*
 * Checks the registry against several processes. Each ForkWriter child runs WriteValues on the
 * same machine-hive key and exits with a code that the parent checks through waitpid. One test
 * runs two writers with disjoint value names and expects every value to survive. The other kills a
 * writer at varying moments and expects the hive to still open and enumerate.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "common/strformat.h"
#include "platform/errors.h"
#include "platform/registry.h"
#include "registry_sandbox.h"

using namespace platform;

namespace {

// Names are the prefix plus the index, so "a" with 500 gives "a0" to "a499". A failed Create exits
// with 1 and a failed SetDword with 2, so the parent can tell which step failed.
void WriteValues(const char* prefix, int count) {
  RegistryKey key;
  if (key.Create(Hive::kLocalMachine, "SOFTWARE\\Shared") != kErrSuccess) _exit(1);
  for (int i = 0; i < count; ++i) {
    if (key.SetDword(StrFormat("%s%d", prefix, i), static_cast<uint32_t>(i)) != kErrSuccess) _exit(2);
  }
}

pid_t ForkWriter(const char* prefix, int count) {
  pid_t pid = fork();
  if (pid == 0) {
    WriteValues(prefix, count);
    _exit(0);
  }
  return pid;
}

}  // namespace

TEST(RegistryProcesses, TwoWritersLoseNoValue) {
  RegistrySandbox sandbox;
  pid_t first = ForkWriter("a", 500);
  pid_t second = ForkWriter("b", 500);
  for (pid_t pid : {first, second}) {
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  RegistryKey key;
  ASSERT_EQ(key.Open(Hive::kLocalMachine, "SOFTWARE\\Shared", RegAccess::kRead), kErrSuccess);
  std::vector<RegValue> values;
  ASSERT_EQ(key.EnumValues(&values), kErrSuccess);
  // The 500 "a" names and 500 "b" names are all distinct, so exactly 1000 means neither process's
  // write replaced the other's.
  EXPECT_EQ(values.size(), 1000u);
}

TEST(RegistryProcesses, AWriterKilledMidWriteLeavesAReadableHive) {
  RegistrySandbox sandbox;
  for (int round = 0; round < 5; ++round) {
    pid_t pid = ForkWriter(StrFormat("r%d_", round).c_str(), 100000);
    // The kill lands at 30, 47, 64, 81 and 98 ms across the five rounds, hitting different points
    // in the 100000 writes.
    std::this_thread::sleep_for(std::chrono::milliseconds(30 + 17 * round));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    RegistryKey key;
    long opened = key.Open(Hive::kLocalMachine, "SOFTWARE\\Shared", RegAccess::kRead);
    // File-not-found is allowed in case the child died before Create stored the key. Any other
    // result, such as corruption, fails.
    ASSERT_TRUE(opened == kErrSuccess || opened == kErrFileNotFound) << LastRegistryError();
    std::vector<RegValue> values;
    if (opened == kErrSuccess) {
      ASSERT_EQ(key.EnumValues(&values), kErrSuccess) << LastRegistryError();
    }
  }
}
