// The directory change port that the DVR monitors' workers wait on, driven
// with real files, directories and renames.
#include "platform/directory_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "platform/file.h"
#include "platform/paths.h"
#include "platform/thread.h"
#include "registry_sandbox.h"
#include "temp_dir.h"

using platform::DirectoryChange;
using platform::DirectoryChangeAction;
using platform::DirectoryChangePort;
using platform::DirectoryWatch;
using platform::PortWaitResult;

namespace {

// Each wait gives up after this long. CollectUntil then returns what it has, and the test's own
// checks report the miss.
constexpr uint32_t kPatienceMs = 5000;

// Wine 8 follows a subtree only into the directories made after the watch
// started; Windows covers the whole tree.
constexpr char kWineMissesOlderSubdirectories[] = "Wine does not see changes in subdirectories older than the watch";

// A fatal assertion here returns only from this helper, and gtest still marks the test as failed.
void Rename(const std::string& from, const std::string& to) { ASSERT_TRUE(platform::ReplaceFile(from, to)); }

// A name below the watched directory, written with '/', as the watch reports
// it: joined with the platform's separator.
std::string Native(std::string name) {
  std::replace(name.begin(), name.end(), '/', platform::kPathSeparator);
  return name;
}

// The fixture owns one temp directory, one change port and one watch on that directory. Tests call
// Watch once, then either read with CollectUntil or drive port_ and watch_ directly.
class DirectoryWatchTest : public ::testing::Test {
 protected:
  // The port is opened and the watch is opened on an existing directory before Attach, and the
  // first read is armed after attaching under kKey. Later re-arming in CollectUntil uses subtree_
  // and filter_, not these arguments.
  void Watch(bool subtree, uint32_t filter) {
    ASSERT_TRUE(port_.Open());
    ASSERT_TRUE(watch_.Open(dir_.path()));
    ASSERT_TRUE(port_.Attach(&watch_, kKey));
    ASSERT_TRUE(watch_.ReadChanges(subtree, filter));
  }

  // Waits for changes until one with the name arrives; re-arms after each.
  std::vector<DirectoryChange> CollectUntil(const std::string& relativeName) {
    const std::string name = Native(relativeName);
    std::vector<DirectoryChange> all;
    while (true) {
      uintptr_t key = 0;
      // A timeout or failure ends the collection with whatever has arrived so far.
      if (port_.Wait(kPatienceMs, &key) != PortWaitResult::kCompleted) return all;
      EXPECT_EQ(kKey, key);
      bool found = false;
      // Every change in the batch goes into all, including those after the match.
      for (DirectoryChange& change : watch_.TakeChanges()) {
        found = found || change.name == name;
        all.push_back(change);
      }
      // Reports of lost changes pile up in lost_ across calls, so tests can check them afterwards.
      for (DirectoryWatch::LostChanges& lost : watch_.TakeLostChanges()) lost_.push_back(lost);
      // Re-arming before returning keeps the watch reading for the next CollectUntil. Without it,
      // changes would only queue, as ChangesWhileNotArmedAreKeptForTheNextRead shows.
      watch_.ReadChanges(subtree_, filter_);
      if (found) return all;
    }
  }

  static bool Has(const std::vector<DirectoryChange>& changes, DirectoryChangeAction action,
                  const std::string& relativeName) {
    for (const DirectoryChange& change : changes) {
      if (change.action == action && change.name == Native(relativeName)) return true;
    }
    return false;
  }

  // Nonzero because Attach refuses key 0, which is the stop packet's key.
  static constexpr uintptr_t kKey = 0x51;
  TempDir dir_;
  DirectoryChangePort port_;
  DirectoryWatch watch_;
  std::vector<DirectoryWatch::LostChanges> lost_;
  bool subtree_ = true;
  uint32_t filter_ = platform::kNotifyFileName | platform::kNotifyLastWrite;
};

TEST_F(DirectoryWatchTest, ReportsRenameNewNameAndWrittenFilesInOrder) {
  Watch(true, filter_);
  WriteFileText(dir_.File("rec.tmp"), "video");
  Rename(dir_.File("rec.tmp"), dir_.File("final.avi"));
  std::vector<DirectoryChange> changes = CollectUntil("final.avi");
  // Expected order: rec.tmp is added first and modified at least once, and the rename's old and
  // new names are the last two entries, so there are at least four.
  ASSERT_GE(changes.size(), 4u);
  EXPECT_EQ(DirectoryChangeAction::kAdded, changes[0].action);
  EXPECT_EQ("rec.tmp", changes[0].name);
  EXPECT_TRUE(Has(changes, DirectoryChangeAction::kModified, "rec.tmp"));
  EXPECT_EQ(DirectoryChangeAction::kRenamedOldName, changes[changes.size() - 2].action);
  EXPECT_EQ(DirectoryChangeAction::kRenamedNewName, changes.back().action);
  EXPECT_EQ("final.avi", changes.back().name);
}

TEST_F(DirectoryWatchTest, FilterKeepsOnlyTheAskedChanges) {
  // Only writes are asked for, and re-arming uses filter_ too, so the rename produces nothing and
  // exactly two modifications come back.
  filter_ = platform::kNotifyLastWrite;
  Watch(true, filter_);
  WriteFileText(dir_.File("a.txt"), "1");
  Rename(dir_.File("a.txt"), dir_.File("b.txt"));
  WriteFileText(dir_.File("b.txt"), "2");
  std::vector<DirectoryChange> changes = CollectUntil("b.txt");
  ASSERT_EQ(2u, changes.size());
  EXPECT_EQ(DirectoryChangeAction::kModified, changes[0].action);
  EXPECT_EQ("a.txt", changes[0].name);
  EXPECT_EQ(DirectoryChangeAction::kModified, changes[1].action);
  EXPECT_EQ("b.txt", changes[1].name);
}

TEST_F(DirectoryWatchTest, SubtreeCoversDirectoriesThatWereThereAndMovedAfterTheStart) {
  if (RunningUnderWine()) GTEST_SKIP() << kWineMissesOlderSubdirectories;
  // old/deep exists before the watch starts, which is the case Wine misses.
  std::filesystem::create_directories(dir_.File("old/deep"));
  Watch(true, platform::kNotifyFileName);
  WriteFileText(dir_.File("old/deep/x.tmp"), "");
  Rename(dir_.File("old/deep/x.tmp"), dir_.File("old/deep/x.avi"));
  EXPECT_TRUE(Has(CollectUntil("old/deep/x.avi"), DirectoryChangeAction::kRenamedNewName, "old/deep/x.avi"));

  // A watched directory renamed within the tree reports its new name.
  Rename(dir_.File("old"), dir_.File("moved"));
  // The moved directory and its child stay watched under the new name, so this write is reported
  // with a path through "moved".
  WriteFileText(dir_.File("moved/deep/z.tmp"), "");
  Rename(dir_.File("moved/deep/z.tmp"), dir_.File("moved/deep/z.avi"));
  EXPECT_TRUE(Has(CollectUntil("moved/deep/z.avi"), DirectoryChangeAction::kRenamedNewName, "moved/deep/z.avi"));
}

TEST_F(DirectoryWatchTest, SubtreeCoversDirectoriesMadeAfterTheStart) {
  Watch(true, platform::kNotifyFileName);
  // A directory made later, and one made with its children in one go: the
  // marker rename in the top directory comes after their creation, so once
  // it is seen the new directories are watched.
  std::filesystem::create_directories(dir_.File("new/a/b"));
  WriteFileText(dir_.File("marker.tmp"), "");
  Rename(dir_.File("marker.tmp"), dir_.File("marker.avi"));
  CollectUntil("marker.avi");
  WriteFileText(dir_.File("new/a/b/y.tmp"), "");
  Rename(dir_.File("new/a/b/y.tmp"), dir_.File("new/a/b/y.avi"));
  EXPECT_TRUE(Has(CollectUntil("new/a/b/y.avi"), DirectoryChangeAction::kRenamedNewName, "new/a/b/y.avi"));
}

TEST_F(DirectoryWatchTest, DirectoryFilledTheMomentItIsMadeIsReportedLost) {
#ifdef _WIN32
  GTEST_SKIP() << "one directory handle covers the whole tree here: nothing made in it is missed";
#endif
  // Directory names are in the filter so that the adds of "day" and "old" appear.
  Watch(true, platform::kNotifyFileName | platform::kNotifyDirName);
  TempDir outside;
  // Nothing reads the port meanwhile, so the new directory's watch comes
  // only after the files are in.
  WriteFileText(outside.File("a.rec"), "");
  WriteFileText(outside.File("b.rec"), "");
  std::filesystem::create_directories(dir_.File("day/cam1"));
  // The file is renamed into day/cam1 before the port is read. Its name is expected never to
  // appear, and "day" is reported lost instead.
  Rename(outside.File("a.rec"), dir_.File("day/cam1/1_01_NORM.avi"));
  // A directory moved in whole brings its name only, not its content.
  std::filesystem::create_directories(outside.File("old"));
  Rename(outside.File("b.rec"), outside.File("old/2_02_NORM.avi"));
  Rename(outside.File("old"), dir_.File("old"));
  WriteFileText(dir_.File("marker"), "");
  std::vector<DirectoryChange> changes = CollectUntil("marker");
  EXPECT_TRUE(Has(changes, DirectoryChangeAction::kAdded, "day"));
  EXPECT_TRUE(Has(changes, DirectoryChangeAction::kAdded, "old"));
  EXPECT_FALSE(Has(changes, DirectoryChangeAction::kRenamedNewName, "day/cam1/1_01_NORM.avi"));
  EXPECT_FALSE(Has(changes, DirectoryChangeAction::kRenamedNewName, "old/2_02_NORM.avi"));
  // Exactly one lost entry, "day", with error code 0. "old", which was moved in whole, shows up
  // only as an add.
  ASSERT_EQ(1u, lost_.size());
  EXPECT_EQ("day", lost_[0].directory);
  EXPECT_EQ(0, lost_[0].errorCode);
}

TEST_F(DirectoryWatchTest, OnlyARenameWithinOneDirectoryIsARename) {
  if (RunningUnderWine()) GTEST_SKIP() << kWineMissesOlderSubdirectories;
  std::filesystem::create_directories(dir_.File("sub"));
  TempDir outside;
  Watch(true, platform::kNotifyFileName);
  WriteFileText(dir_.File("a.avi"), "");
  Rename(dir_.File("a.avi"), dir_.File("sub/a.avi"));
  Rename(dir_.File("sub/a.avi"), dir_.File("sub/b.avi"));
  WriteFileText(outside.File("c.avi"), "");
  Rename(outside.File("c.avi"), dir_.File("c.avi"));
  Rename(dir_.File("c.avi"), outside.File("c.avi"));
  WriteFileText(dir_.File("marker"), "");
  std::vector<DirectoryChange> changes = CollectUntil("marker");
  // Renames pair up only inside one directory. a.avi moving into sub shows as a remove and an add,
  // and c.avi moving in from outside shows as an add. sub/a.avi to sub/b.avi keeps its old and new
  // names.
  std::vector<std::pair<DirectoryChangeAction, std::string>> seen;
  for (const DirectoryChange& change : changes) seen.emplace_back(change.action, change.name);
  std::vector<std::pair<DirectoryChangeAction, std::string>> expected = {
      {DirectoryChangeAction::kAdded, "a.avi"},
      {DirectoryChangeAction::kRemoved, "a.avi"},
      {DirectoryChangeAction::kAdded, Native("sub/a.avi")},
      {DirectoryChangeAction::kRenamedOldName, Native("sub/a.avi")},
      {DirectoryChangeAction::kRenamedNewName, Native("sub/b.avi")},
      {DirectoryChangeAction::kAdded, "c.avi"},
  };
  ASSERT_GE(seen.size(), expected.size());
  // Only the first six changes are compared in order, so the position of c.avi's removal and of
  // the marker is left open.
  EXPECT_EQ(expected, decltype(seen)(seen.begin(), seen.begin() + static_cast<long>(expected.size())));
  // A name moved out is told once no new name follows it.
  EXPECT_TRUE(Has(changes, DirectoryChangeAction::kRemoved, "c.avi"));
  EXPECT_FALSE(Has(changes, DirectoryChangeAction::kRenamedNewName, "sub/a.avi"));
  EXPECT_FALSE(Has(changes, DirectoryChangeAction::kRenamedNewName, "c.avi"));
}

TEST_F(DirectoryWatchTest, ChangesBeyondWhatAReadHoldsAreReportedLost) {
#ifdef _WIN32
  GTEST_SKIP() << "here a read ends at the first change, and how many the system keeps until the next is its own";
#endif
  Watch(true, platform::kNotifyFileName);
  // Nobody reads meanwhile: more names than a read holds.
  for (int i = 0; i < 4200; ++i) WriteFileText(dir_.File("f" + std::to_string(i)), "");
  // 4200 adds against the 4096 changes one read holds leaves 104 beyond the read.
  uintptr_t key = 0;
  ASSERT_EQ(PortWaitResult::kCompleted, port_.Wait(kPatienceMs, &key));
  EXPECT_EQ(4096u, watch_.TakeChanges().size());
  std::vector<DirectoryWatch::LostChanges> lost = watch_.TakeLostChanges();
  ASSERT_EQ(1u, lost.size());
  // The files are in the top directory, and its lost entry carries an empty directory name.
  EXPECT_EQ("", lost[0].directory);
}

TEST_F(DirectoryWatchTest, WithoutSubtreeOnlyTheDirectoryItself) {
  // Set before Watch so that CollectUntil also re-arms without the subtree.
  subtree_ = false;
  std::filesystem::create_directories(dir_.File("sub"));
  Watch(false, platform::kNotifyFileName);
  // This file is written first, yet only top.avi, in the watched directory itself, is reported.
  WriteFileText(dir_.File("sub/x.avi"), "");
  WriteFileText(dir_.File("top.avi"), "");
  std::vector<DirectoryChange> changes = CollectUntil("top.avi");
  ASSERT_EQ(1u, changes.size());
  EXPECT_EQ("top.avi", changes[0].name);
}

TEST_F(DirectoryWatchTest, ChangesWhileNotArmedAreKeptForTheNextRead) {
  Watch(true, platform::kNotifyFileName);
  uintptr_t key = 0;
  WriteFileText(dir_.File("first"), "");
  ASSERT_EQ(PortWaitResult::kCompleted, port_.Wait(kPatienceMs, &key));
  // The changes are taken and ReadChanges is not called again, so the watch is now unarmed.
  watch_.TakeChanges();
  // Not armed: the next change stays queued and no packet comes out.
  WriteFileText(dir_.File("second"), "");
  // The short wait must time out, since no read is armed.
  EXPECT_EQ(PortWaitResult::kTimeout, port_.Wait(200, &key));
  ASSERT_TRUE(watch_.ReadChanges(true, platform::kNotifyFileName));
  ASSERT_EQ(PortWaitResult::kCompleted, port_.Wait(kPatienceMs, &key));
  std::vector<DirectoryChange> changes = watch_.TakeChanges();
  // The queued change arrives alone once reading is armed again.
  ASSERT_EQ(1u, changes.size());
  EXPECT_EQ("second", changes[0].name);
}

TEST_F(DirectoryWatchTest, StopPacketWakesAWaitingWorker) {
  Watch(true, platform::kNotifyFileName);
  platform::Thread worker;
  // seenKey starts at 1 and result at kFailed, so the checks show that the worker's wait wrote
  // both.
  uintptr_t seenKey = 1;
  PortWaitResult result = PortWaitResult::kFailed;
  ASSERT_TRUE(worker.Start([&]() { result = port_.Wait(platform::kInfinite, &seenKey); }));
  // PostStop completes the infinite wait with key 0.
  ASSERT_TRUE(port_.PostStop());
  ASSERT_TRUE(worker.JoinFor(kPatienceMs));
  EXPECT_EQ(PortWaitResult::kCompleted, result);
  EXPECT_EQ(0u, seenKey);
}

TEST_F(DirectoryWatchTest, SeveralWatchesShareOnePortUnderTheirKeys) {
  TempDir other;
  Watch(true, platform::kNotifyFileName);
  DirectoryWatch second;
  ASSERT_TRUE(second.Open(other.path()));
  // A second watch on another directory joins the same port under 0x52. The packet's key tells
  // which watch to take changes from.
  ASSERT_TRUE(port_.Attach(&second, 0x52));
  ASSERT_TRUE(second.ReadChanges(true, platform::kNotifyFileName));
  WriteFileText(other.File("there"), "");
  uintptr_t key = 0;
  ASSERT_EQ(PortWaitResult::kCompleted, port_.Wait(kPatienceMs, &key));
  EXPECT_EQ(0x52u, key);
  EXPECT_EQ("there", second.TakeChanges().at(0).name);
}

TEST(DirectoryWatch, MissingDirectoryAndBadAttachFail) {
  // Opening a missing path fails and leaves the watch closed, so it can neither read nor attach.
  // Once open, attaching still fails for key 0.
  TempDir dir;
  DirectoryWatch watch;
  EXPECT_FALSE(watch.Open(dir.File("absent")));
  EXPECT_FALSE(watch.IsOpen());
  EXPECT_FALSE(watch.ReadChanges(true, platform::kNotifyFileName));
  DirectoryChangePort port;
  ASSERT_TRUE(port.Open());
  EXPECT_FALSE(port.Attach(&watch, 1));
  ASSERT_TRUE(watch.Open(dir.path()));
  EXPECT_FALSE(port.Attach(&watch, 0)) << "key 0 is the stop packet";
}

}  // namespace
