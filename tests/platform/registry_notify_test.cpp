/*
 * Tests registry change notification. A key in the current-user hive registers a ManualResetEvent
 * through NotifyChange, and SetInChildProcess writes from a forked process, so the change always
 * comes from outside the watching process. The event must be set within kSignalWaitMs for a change
 * at the key, or below it when subtree is true. It must stay unset for kQuietWaitMs for a sibling
 * with the same prefix, the same path in the other hive, or a subkey when subtree is false. Before
 * each further change the tests Reset the event and call NotifyChange again.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/errors.h"
#include "platform/event.h"
#include "platform/registry.h"
#include "registry_sandbox.h"

using namespace platform;

namespace {

// A long wait for a change that must be signalled, and a short one for silence, so each quiet
// check costs only 300 ms.
constexpr uint32_t kSignalWaitMs = 5000;
constexpr uint32_t kQuietWaitMs = 300;
const char kDvrKey[] = "SOFTWARE\\Quintrel\\Nolvar";

// The child creates the key, sets one string and leaves through _exit, which skips the atexit
// handlers and test teardown it copied from the parent. It exits 0 only if both calls succeeded,
// and the parent asserts that code.
void SetInChildProcess(const std::string& path, const std::string& name) {
  pid_t pid = fork();
  if (pid == 0) {
    RegistryKey key;
    _exit(key.Create(Hive::kCurrentUser, path) == kErrSuccess && key.SetString(name, "x") == kErrSuccess ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

TEST(RegistryNotify, ChangesBelowTheKeyFromAnyProcessSetTheEvent) {
  RegistrySandbox sandbox;
  RegistryKey dvr;
  ASSERT_EQ(dvr.Create(Hive::kCurrentUser, kDvrKey), kErrSuccess);
  ManualResetEvent changed;
  ASSERT_EQ(dvr.NotifyChange(true, &changed), kErrSuccess);

  // "Camera 3" is a subkey, so this is seen only because subtree was true.
  SetInChildProcess(std::string(kDvrKey) + "\\Camera 3", "Camera ID");
  EXPECT_TRUE(changed.Wait(kSignalWaitMs));

  // A manual-reset event stays set once signalled, so it is cleared and NotifyChange called again
  // before the next change is tested.
  changed.Reset();
  ASSERT_EQ(dvr.NotifyChange(true, &changed), kErrSuccess);
  RegistryKey camera;
  ASSERT_EQ(camera.Open(Hive::kCurrentUser, std::string(kDvrKey) + "\\Camera 3", RegAccess::kAll), kErrSuccess);
  // Deleting a value, done in this process, must signal as well.
  ASSERT_EQ(camera.DeleteValue("Camera ID"), kErrSuccess);
  EXPECT_TRUE(changed.Wait(kSignalWaitMs));
}

TEST(RegistryNotify, ChangesElsewhereDoNotSetTheEvent) {
  RegistrySandbox sandbox;
  RegistryKey dvr;
  ASSERT_EQ(dvr.Create(Hive::kCurrentUser, kDvrKey), kErrSuccess);
  ManualResetEvent changed;
  ASSERT_EQ(dvr.NotifyChange(true, &changed), kErrSuccess);

  SetInChildProcess("SOFTWARE\\Quintrel\\Other", "Value");
  // "NolvarX" starts with the watched key's name but is a sibling, so a match must respect the
  // path separator, not just the prefix.
  SetInChildProcess("SOFTWARE\\Quintrel\\NolvarX", "Value");
  RegistryKey machine;
  // The same path in the machine hive must not count for a watch in the user hive.
  ASSERT_EQ(machine.Create(Hive::kLocalMachine, kDvrKey), kErrSuccess);
  ASSERT_EQ(machine.SetString("Value", "x"), kErrSuccess);
  EXPECT_FALSE(changed.Wait(kQuietWaitMs));
}

TEST(RegistryNotify, WithoutSubtreeOnlyTheKeyItselfCounts) {
  RegistrySandbox sandbox;
  RegistryKey dvr;
  ASSERT_EQ(dvr.Create(Hive::kCurrentUser, kDvrKey), kErrSuccess);
  ManualResetEvent changed;
  ASSERT_EQ(dvr.NotifyChange(false, &changed), kErrSuccess);
  // With subtree false, a value set in a subkey must not signal, while one set on the key itself
  // must.
  SetInChildProcess(std::string(kDvrKey) + "\\DISK_USAGE", "TOTALVIDEOPATH");
  EXPECT_FALSE(changed.Wait(kQuietWaitMs));
  SetInChildProcess(kDvrKey, "Direct");
  EXPECT_TRUE(changed.Wait(kSignalWaitMs));
}

TEST(RegistryNotify, ARootRemovedAndMadeAgainStillNotifies) {
  RegistrySandbox sandbox;
  RegistryKey first;
  ASSERT_EQ(first.Create(Hive::kCurrentUser, kDvrKey), kErrSuccess);
  ManualResetEvent changed;
  ASSERT_EQ(first.NotifyChange(true, &changed), kErrSuccess);
  // Removing the sandbox root deletes the stored hive out from under the first watch. A key and
  // watch made on the recreated store must still be signalled.
  std::filesystem::remove_all(sandbox.root());

  RegistryKey again;
  ASSERT_EQ(again.Create(Hive::kCurrentUser, kDvrKey), kErrSuccess);
  changed.Reset();
  ASSERT_EQ(again.NotifyChange(true, &changed), kErrSuccess);
  SetInChildProcess(kDvrKey, "Direct");
  EXPECT_TRUE(changed.Wait(kSignalWaitMs));
}
